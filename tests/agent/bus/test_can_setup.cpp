#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/bus/can_interface.h"

namespace {

std::vector<std::string> g_lines;
int capture_line(const char* line) {
  g_lines.emplace_back(line);
  return 256;  // a failing command: its status must not matter
}

TEST(CanSetup, ThreeCommandLinesInOrder) {
  const struct {
    const char* ifname;
    long long bitrate;
    std::vector<std::string> lines;
  } cases[] = {
      {"can0", 250000,
       {"sudo ip link set can0 down", "sudo ip link set can0 up type can bitrate 250000",
        "sudo ip link set can0 up"}},
      {"can0", 1000000,
       {"sudo ip link set can0 down", "sudo ip link set can0 up type can bitrate 1000000",
        "sudo ip link set can0 up"}},
  };
  can_command_runner saved = g_can_command_runner;
  g_can_command_runner = capture_line;
  for (const auto& c : cases) {
    g_lines.clear();
    EXPECT_EQ(can_setup(c.ifname, c.bitrate), 1);
    EXPECT_EQ(g_lines, c.lines);
  }
  g_can_command_runner = saved;
}

// The bit-rate line is the longest: 44 bytes around the name at 500000.
TEST(CanSetup, LinesThatWouldNotFitRunNone) {
  const struct {
    size_t name_length;
    size_t lines_run;
    const char* err;
  } cases[] = {
      {83, 3, ""},  // the bit-rate line takes all 127 characters
      {84, 0, "CAN interface commands too long, none run\n"},
      {300, 0, "CAN interface commands too long, none run\n"},
  };
  can_command_runner saved = g_can_command_runner;
  g_can_command_runner = capture_line;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name_length);
    g_lines.clear();
    std::string name(c.name_length, 'x');
    testing::internal::CaptureStderr();
    EXPECT_EQ(can_setup(name.c_str(), 500000), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    ASSERT_EQ(g_lines.size(), c.lines_run);
    if (c.lines_run == 3) {
      EXPECT_EQ(g_lines[1], "sudo ip link set " + name + " up type can bitrate 500000");
    }
  }
  g_can_command_runner = saved;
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
