#include "panel/widgets/login_throttle.h"

#include <algorithm>

void LoginThrottle::record_failure(std::int64_t now_ms) {
  ++failures_in_a_row;
  if (failures_in_a_row < kFreeAttempts) return;
  std::int64_t delay = kFirstDelayMs;
  for (int extra = failures_in_a_row - kFreeAttempts; extra > 0 && delay < kLongestDelayMs; --extra)
    delay *= 2;
  next_attempt_ms = now_ms + std::min(delay, kLongestDelayMs);
}

void LoginThrottle::record_success() {
  failures_in_a_row = 0;
  next_attempt_ms = 0;
}

int LoginThrottle::seconds_left(std::int64_t now_ms) const {
  if (now_ms >= next_attempt_ms) return 0;
  return static_cast<int>((next_attempt_ms - now_ms + 999) / 1000);
}
