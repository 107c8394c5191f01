// The line driver over simulated chips. This file also builds against the
// driver's libgpiod 2 path (test_agent_relays_gpiod2), so both API
// generations answer the same cases.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "agent/relays/gpio_line_driver.h"
#include "sim_chip_dir.h"

namespace {

const unsigned int kOffsets[] = {31, 27, 26, 25};

class LineDriver : public testing::Test {
 protected:
  void TearDown() override {
    gpio_release(request_);
    gpio_chip_close(chip_);
  }

  void open_and_request() {
    chips_.add(3);
    chip_ = gpio_chip_open("/dev/gpiochip3");
    ASSERT_NE(chip_, nullptr);
    request_ = gpio_request_outputs(chip_, kOffsets, 4, "do_ctrl_chip3");
    ASSERT_NE(request_, nullptr);
  }

  SimChipDir chips_;
  gpiod_chip* chip_ = nullptr;
  gpio_line_request* request_ = nullptr;
};

TEST_F(LineDriver, MissingChipDoesNotOpen) {
  chips_.add(4);
  errno = 0;
  EXPECT_EQ(gpio_chip_open("/dev/gpiochip3"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(LineDriver, OnlyGpioChipDevicesOpen) {
  chips_.add(3);
  for (const char* path : {"/dev/gpiochip", "/dev/gpiochip3x", "/dev/gpiochip-3", "gpiochip3",
                           "/dev/gpiochip99", "/tmp/gpiochip3"}) {
    errno = 0;
    EXPECT_EQ(gpio_chip_open(path), nullptr) << path;
    EXPECT_EQ(errno, ENOENT) << path;
  }
}

TEST_F(LineDriver, RequestDrivesEveryLineHigh) {
  open_and_request();
  EXPECT_EQ(chips_.contents(3), chip_file("do_ctrl_chip3", {{25, 1}, {26, 1}, {27, 1}, {31, 1}}));
}

TEST_F(LineDriver, ValuesFollowTheRequestOrder) {
  open_and_request();
  const int levels[] = {0, 1, 1, 0};
  EXPECT_EQ(gpio_set_values(request_, levels), 0);
  EXPECT_EQ(chips_.contents(3), chip_file("do_ctrl_chip3", {{25, 0}, {26, 1}, {27, 1}, {31, 0}}));
}

TEST_F(LineDriver, RequestedLinesAreBusy) {
  open_and_request();
  gpiod_chip* again = gpio_chip_open("/dev/gpiochip3");
  ASSERT_NE(again, nullptr);
  const unsigned int overlap[] = {1, 27};
  errno = 0;
  EXPECT_EQ(gpio_request_outputs(again, overlap, 2, "other"), nullptr);
  EXPECT_EQ(errno, EBUSY);
  gpio_chip_close(again);
  EXPECT_EQ(chips_.contents(3), chip_file("do_ctrl_chip3", {{25, 1}, {26, 1}, {27, 1}, {31, 1}}));
}

TEST_F(LineDriver, ReleaseEmptiesTheChip) {
  open_and_request();
  gpio_release(request_);
  request_ = nullptr;
  EXPECT_EQ(chips_.contents(3), "consumer \n");
}

TEST_F(LineDriver, VanishedChipRefusesValues) {
  open_and_request();
  std::filesystem::remove(chips_.path(3));
  const int levels[] = {0, 0, 0, 0};
  errno = 0;
  EXPECT_EQ(gpio_set_values(request_, levels), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_FALSE(std::filesystem::exists(chips_.path(3)));
}

TEST_F(LineDriver, RewriteLeavesNoTemporaryFile) {
  open_and_request();
  const int levels[] = {0, 0, 0, 0};
  gpio_set_values(request_, levels);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(chips_.dir()))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"gpiochip3"});
}

}  // namespace
