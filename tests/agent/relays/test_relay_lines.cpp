#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "agent/relays/relay_lines.h"
#include "agent/relays/relay_states.h"
#include "sim_chip_dir.h"
#include "sim_chips.h"

namespace {

class RelayLines : public testing::Test {
 protected:
  void TearDown() override { gpio_release_lines(); }

  // Runs gpio_init, keeping what it printed on each stream.
  int init() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = gpio_init();
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    return result;
  }

  SimChipDir chips_;
  std::string out_;
  std::string err_;
};

TEST_F(RelayLines, SetUpDrivesAllTwelveLinesHigh) {
  chips_.add({4, 3, 0});
  for (int& state : g_arr_do_states) state = 1;
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(out_, "DO_INFO: GPIO initialized, all 12 relays set HIGH.\n");
  EXPECT_EQ(err_, "");
  EXPECT_TRUE(gpio_lines_ready());
  expect_relay_files(chips_, {});
  for (int state : g_arr_do_states) EXPECT_EQ(state, 0);
}

struct MissingChipCase {
  const char* name;
  std::vector<int> present;
  const char* error;
};

void PrintTo(const MissingChipCase& c, std::ostream* os) { *os << c.name; }

class RelayLinesMissingChip : public RelayLines,
                              public testing::WithParamInterface<MissingChipCase> {};

// Opening never requests, so the chips that did open keep untouched files.
TEST_P(RelayLinesMissingChip, FailsWithoutRequestingAnything) {
  const MissingChipCase& c = GetParam();
  for (int chip : c.present) chips_.add(chip);
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, std::string(c.error) + ": No such file or directory\n");
  EXPECT_FALSE(gpio_lines_ready());
  for (int chip : c.present) EXPECT_EQ(chips_.contents(chip), "") << "gpiochip" << chip;
}

INSTANTIATE_TEST_SUITE_P(
    Chips, RelayLinesMissingChip,
    testing::Values(MissingChipCase{"NoChip4", {3, 0}, "DO_ERROR: Failed to open gpiochip4"},
                    MissingChipCase{"NoChip3", {4, 0}, "DO_ERROR: Failed to open gpiochip3"},
                    MissingChipCase{"NoChip0", {4, 3}, "DO_ERROR: Failed to open gpiochip0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayLines, FailedRequestReleasesTheLinesAlreadyRequested) {
  chips_.add({4, 3, 0});
  const unsigned int taken[] = {20};
  const int high[] = {1};
  ASSERT_EQ(sim_request_lines(0, taken, 1, high, "someone_else"), 0);
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "DO_ERROR: Failed to request lines on chip0: Device or resource busy\n");
  EXPECT_FALSE(gpio_lines_ready());
  EXPECT_EQ(chips_.contents(4), "consumer \n");
  EXPECT_EQ(chips_.contents(3), "consumer \n");
  EXPECT_EQ(chips_.contents(0), chip_file("someone_else", {{20, 1}}));
  sim_release_lines(0, taken, 1);
}

TEST_F(RelayLines, SetUpSucceedsOnceTheMissingChipAppears) {
  chips_.add({4, 0});
  EXPECT_EQ(init(), 0);
  chips_.add(3);
  EXPECT_EQ(init(), 1);
  expect_relay_files(chips_, {});
}

TEST_F(RelayLines, WritesEveryLineFromTheRelayStates) {
  chips_.add({4, 3, 0});
  ASSERT_EQ(init(), 1);
  g_arr_do_states[2] = 1;
  EXPECT_EQ(control_do_over_gpio(), 1);
  expect_relay_files(chips_, {2});

  for (int& state : g_arr_do_states) state = 1;
  g_arr_do_states[2] = 0;
  control_do_over_gpio();
  expect_relay_files(chips_, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11});
}

TEST_F(RelayLines, WritesNothingBeforeSetUp) {
  chips_.add({4, 3, 0});
  g_arr_do_states[2] = 1;
  EXPECT_EQ(control_do_over_gpio(), 1);
  for (int chip : {4, 3, 0}) EXPECT_EQ(chips_.contents(chip), "") << "gpiochip" << chip;
}

TEST_F(RelayLines, ReleaseLeavesNoLineRequested) {
  chips_.add({4, 3, 0});
  ASSERT_EQ(init(), 1);
  gpio_release_lines();
  EXPECT_FALSE(gpio_lines_ready());
  for (int chip : {4, 3, 0}) EXPECT_EQ(chips_.contents(chip), "consumer \n") << "gpiochip" << chip;
  EXPECT_EQ(init(), 1);
  expect_relay_files(chips_, {});
}

}  // namespace
