#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "agent/bus/can_interface.h"

namespace {

std::vector<std::string> g_lines;
std::vector<int> g_statuses;  // wait status of each command in turn; 0 once used up
int capture_line(const char* line) {
  g_lines.emplace_back(line);
  size_t i = g_lines.size() - 1;
  return i < g_statuses.size() ? g_statuses[i] : 0;
}

class CanSetup : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_can_command_runner;
    g_can_command_runner = capture_line;
    g_lines.clear();
    g_statuses.clear();
  }
  void TearDown() override { g_can_command_runner = saved_; }

  can_command_runner saved_ = nullptr;
};

TEST_F(CanSetup, ThreeCommandLinesInOrder) {
  const struct {
    const char* ifname;
    long long bitrate;
    std::vector<std::string> lines;
  } cases[] = {
      {"can0", 250000,
       {"sudo -n ip link set can0 down",
        "sudo -n ip link set can0 up type can bitrate 250000 restart-ms 100",
        "sudo -n ip link set can0 up"}},
      {"can0", 1000000,
       {"sudo -n ip link set can0 down",
        "sudo -n ip link set can0 up type can bitrate 1000000 restart-ms 100",
        "sudo -n ip link set can0 up"}},
  };
  for (const auto& c : cases) {
    g_lines.clear();
    EXPECT_EQ(can_setup(c.ifname, c.bitrate), 1);
    EXPECT_EQ(g_lines, c.lines);
  }
}

// The first command that does not exit with 0 fails the bring-up, and the
// ones after it are not run: after a refused bit rate ("RTNETLINK answers:
// Numerical argument out of domain", exit 2) the last line would bring the
// interface up at its old rate.
TEST_F(CanSetup, FirstFailingCommandEndsTheBringUp) {
  const struct {
    const char* what;
    std::vector<int> statuses;
    int result;
    size_t lines_run;
  } cases[] = {
      {"all succeed", {0, 0, 0}, 1, 3},
      {"interface missing (ip exits 1)", {1 << 8}, 0, 1},
      {"no sudo rule (sudo -n exits 1)", {1 << 8}, 0, 1},
      {"bit rate refused (ip exits 2)", {0, 2 << 8}, 0, 2},
      {"last line fails", {0, 0, 1 << 8}, 0, 3},
      {"shell could not run", {-1}, 0, 1},
      {"command killed by a signal", {0, SIGKILL}, 0, 2},
      {"shell not found (127)", {127 << 8}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_lines.clear();
    g_statuses = c.statuses;
    testing::internal::CaptureStderr();
    EXPECT_EQ(can_setup("can0", 500000), c.result);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_lines.size(), c.lines_run);
    if (c.result == 0) {
      EXPECT_NE(err.find("CAN interface command failed"), std::string::npos) << err;
      EXPECT_NE(err.find(g_lines.back()), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// The bit-rate line is the longest: 62 bytes around the name at 500000.
TEST_F(CanSetup, LinesThatWouldNotFitRunNone) {
  const struct {
    size_t name_length;
    size_t lines_run;
    int result;
    const char* err;
  } cases[] = {
      {65, 3, 1, ""},  // the bit-rate line takes all 127 characters
      {66, 0, 0, "CAN interface commands too long, none run\n"},
      {300, 0, 0, "CAN interface commands too long, none run\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name_length);
    g_lines.clear();
    std::string name(c.name_length, 'x');
    testing::internal::CaptureStderr();
    EXPECT_EQ(can_setup(name.c_str(), 500000), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    ASSERT_EQ(g_lines.size(), c.lines_run);
    if (c.lines_run == 3) {
      EXPECT_EQ(g_lines[1], "sudo -n ip link set " + name + " up type can bitrate 500000 restart-ms 100");
    }
  }
}

TEST(CanCfg, FixedIdentifiersAndFilters) {
  EXPECT_EQ(can_cfg[0].request_id, 0x7DFu);
  EXPECT_EQ(can_cfg[0].filter_id, 0x7E8u);
  EXPECT_EQ(can_cfg[0].filter_mask, 0x7F8u);
  EXPECT_EQ(can_cfg[1].request_id, 0x18DB33F1u);
  EXPECT_EQ(can_cfg[1].filter_id, 0x18DAF110u);
  EXPECT_EQ(can_cfg[1].filter_mask, 0x1FFFFFFFu);
}

}  // namespace
