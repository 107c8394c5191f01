// Start-up of obd-agent: its three threads or an orderly refusal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace {

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A thread stack larger than the address space allowed: the first thread
// cannot be created, no other is tried, and the process ends with status 1.
TEST(Startup, ThreadThatCannotBeCreatedEndsTheProcessWithStatus1) {
  if (harness::sanitized_build()) GTEST_SKIP() << "sanitizer runtimes need more address space";
  harness::process agent("obd-agent",
                         {"/usr/bin/prlimit", "--as=1073741824", "--stack=2147483648", "--",
                          harness::program("obd-agent")});
  ASSERT_TRUE(agent.start());
  std::optional<int> status = agent.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  std::vector<std::string> lines = agent.lines();
  EXPECT_TRUE(has_line(lines, "MAIN_ERROR : Error while creating threads --> EXITING FROM MAIN."));
  EXPECT_TRUE(has_line(
      lines, "MAIN_ERROR : Failed to create mqtt communication thread: Resource temporarily "
             "unavailable"));
  EXPECT_EQ(agent.count_lines("obd2 communication thread"), 0);
  EXPECT_EQ(agent.count_lines("gpio controlling thread"), 0);
}

}  // namespace
