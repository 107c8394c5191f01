// The one bounded wait of the tests for a condition that nothing signals:
// a file's text, a line level, a port that accepts, a process that ends.
// Header only, so that tests outside the system harness (the panel's) use it
// too without linking the harness.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "paths.h"  // beside this file, whatever the include path of the test

namespace harness {

// How long a wait pauses between two looks at its condition.
inline constexpr std::chrono::milliseconds WAIT_STEP{10};

inline void sleep_one_step() { std::this_thread::sleep_for(WAIT_STEP); }

// Looks at `done` until it holds (true) or `bound` has passed (false), with
// `pause` between two looks. The bound is taken as given: a system scenario
// passes scaled(bound), as the harness's own waits do. A Qt test passes a
// pause that runs its event loop, e.g. [] { QTest::qWait(10); }.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound = DEFAULT_WAIT,
                       const std::function<void()>& pause = sleep_one_step) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pause();
  }
  return true;
}

}  // namespace harness
