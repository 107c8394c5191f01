// Slows down guessing at the login: after kFreeAttempts failures in a row,
// each further attempt waits, longer after every failure, until a success.
#pragma once

#include <cstdint>

class LoginThrottle {
 public:
  static constexpr int kFreeAttempts = 5;
  static constexpr std::int64_t kFirstDelayMs = 30000;  // after the fifth failure
  static constexpr std::int64_t kLongestDelayMs = 600000;  // doubling stops at 10 min

  // Times are milliseconds of a steady clock.
  void record_failure(std::int64_t now_ms);
  void record_success();
  // Whole seconds until the next attempt may run, rounded up; 0 when it may now.
  int seconds_left(std::int64_t now_ms) const;
  int failures() const { return failures_in_a_row; }

 private:
  int failures_in_a_row = 0;
  std::int64_t next_attempt_ms = 0;
};
