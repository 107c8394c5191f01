// Slows down guessing at the login: after kFreeAttempts failures in a row,
// each further attempt waits, longer after every failure, until a success.
//
// The count and the end of the wait outlive the panel: they are kept in a
// small file beside the login file (login_wait.json), so that a restart or a
// power cycle gives no fresh guesses.
#pragma once

#include <cstdint>
#include <string>

class LoginThrottle {
 public:
  static constexpr int kFreeAttempts = 5;
  static constexpr std::int64_t kFirstDelayMs = 30000;  // after the fifth failure
  static constexpr std::int64_t kLongestDelayMs = 600000;  // doubling stops at 10 min
  // More failures than this change nothing (the wait is already the longest),
  // so the count stops here and never overflows.
  static constexpr int kMostFailuresKept = 1000;

  // Times are milliseconds of the wall clock (since the epoch), which a
  // restart does not reset.
  void record_failure(std::int64_t now_ms);
  void record_success();
  // Whole seconds until the next attempt may run, rounded up; 0 when it may
  // now. A wait that ends later than its own length from now (the clock was
  // set back, or a power cycle restarted it) is cut to that length from now,
  // so that it always ends.
  int seconds_left(std::int64_t now_ms);
  int failures() const { return failures_in_a_row; }
  std::int64_t wait_until_ms() const { return next_attempt_ms; }

  // A state read back; a count out of range is brought into it.
  static LoginThrottle restored(std::int64_t failures, std::int64_t wait_until_ms);
  // What a saved state that cannot be trusted counts as: as many failures as
  // start the waits, and the first wait from now. Neither a lock that never
  // ends nor fresh guesses.
  static LoginThrottle unknown(std::int64_t now_ms);

  bool operator==(const LoginThrottle&) const = default;

 private:
  static std::int64_t delay_after(int failures);

  int failures_in_a_row = 0;
  std::int64_t next_attempt_ms = 0;
};

// The file that keeps the throttle, beside the login file `log_path`.
std::string login_wait_path(const std::string& log_path);

// The kept state. No file: no failures yet. A file that is not the panel's
// own regular file with no write permission for others (a FIFO, a device, a
// link, a folder, another owner's), larger than such a file can be, or whose
// text is not {"failures": N, "wait_until_ms": T} with whole numbers N, T >= 0:
// LoginThrottle::unknown(now_ms), with `why` saying what was wrong. Never
// blocks: the file is opened without waiting and without following a link.
LoginThrottle load_login_throttle(const std::string& path, std::int64_t now_ms, std::string& why);

// Replaces the file atomically, mode 0600 (only the panel's user may read or
// write it). Empty on success, else the reason.
std::string save_login_throttle(const std::string& path, const LoginThrottle& throttle);
