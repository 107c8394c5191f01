// The relays of the real obd-agent, driven over MQTT, on simulated GPIO chips
// (libgpio-sim.so preloaded; chip files in the sandbox's /run/gpio-sim).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "harness.h"

using namespace std::chrono_literals;

namespace {

const std::string kChipDir = "/run/gpio-sim";
const std::string kCmdTopic = "dt/ui_to_app/cmd";
const std::string kSetUpLine = "DO_INFO: GPIO initialized, all 12 relays set HIGH.";

std::string chip_path(int chip) { return kChipDir + "/gpiochip" + std::to_string(chip); }

void add_chip(int chip) { std::ofstream(chip_path(chip)).flush(); }

std::string chip_contents(int chip) {
  std::ifstream in(chip_path(chip));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each rewrite renames a new file over the old one: a new inode says the
// chip was written again.
ino_t chip_inode(int chip) {
  struct stat st {};
  return stat(chip_path(chip).c_str(), &st) == 0 ? st.st_ino : 0;
}

using harness::wait_until;

std::string chip_file(const std::string& consumer, const std::map<unsigned, int>& levels) {
  std::string text = "consumer " + consumer + "\n";
  for (const auto& [offset, level] : levels)
    text += std::to_string(offset) + " " + std::to_string(level) + "\n";
  return text;
}

// What the three chip files hold when exactly the listed relays are on.
std::map<int, std::string> relay_files(std::initializer_list<int> relays_on) {
  auto level = [&](int relay) {
    for (int on : relays_on)
      if (on == relay) return 0;
    return 1;
  };
  return {
      {4, chip_file("do_ctrl_chip4",
                    {{10, level(0)}, {11, level(1)}, {0, level(3)}, {14, level(6)}, {13, level(8)}})},
      {3, chip_file("do_ctrl_chip3", {{31, level(2)}, {27, level(4)}, {26, level(5)}, {25, level(7)}})},
      {0, chip_file("do_ctrl_chip0", {{20, level(9)}, {21, level(10)}, {13, level(11)}})},
  };
}

bool chips_show(std::initializer_list<int> relays_on) {
  for (const auto& [chip, text] : relay_files(relays_on))
    if (chip_contents(chip) != text) return false;
  return true;
}

void expect_chips(std::initializer_list<int> relays_on) {
  for (const auto& [chip, text] : relay_files(relays_on))
    EXPECT_EQ(chip_contents(chip), text) << "gpiochip" << chip;
}

// The panel's relay packet, members as the home page or the settings save write them.
std::string relay_packet(const std::string& members) {
  return R"({"TYP": 2, "CMD": 1, "DATA": {"method": "status", "params": {"msgid": "do_val", "DO": {)" +
         members + "}}}}";
}

class Relays : public testing::Test {
 protected:
  void SetUp() override {
    harness::require_sandbox();
    ASSERT_TRUE(broker_.start());
    agent_ = std::make_unique<harness::process>(
        "obd-agent", std::vector<std::string>{harness::program("obd-agent")},
        std::vector<std::string>{"LD_PRELOAD=" + harness::library("libgpio-sim.so")});
  }

  void start_agent() {
    ASSERT_TRUE(agent_->start());
    ASSERT_TRUE(probe_.connect());
    ASSERT_TRUE(agent_->wait_for_line("successfully Subscribed topics"));
  }

  void send(const std::string& members) {
    ASSERT_TRUE(probe_.publish(kCmdTopic, relay_packet(members), 1));
  }

  void start_with_all_chips() {
    for (int chip : {4, 3, 0}) add_chip(chip);
    start_agent();
    ASSERT_TRUE(agent_->wait_for_line(kSetUpLine));
  }

  harness::broker broker_;
  std::unique_ptr<harness::process> agent_;
  harness::mqtt_probe probe_;
};

TEST_F(Relays, SetUpLeavesAllTwelveLinesHigh) {
  start_with_all_chips();
  expect_chips({});
  EXPECT_EQ(agent_->count_lines(kSetUpLine), 1);
  EXPECT_EQ(agent_->count_lines("DO_ERROR"), 0);
}

TEST_F(Relays, Do2DrivesItsLineLowAndRewritesTheOthers) {
  start_with_all_chips();
  ino_t chip4 = chip_inode(4);
  ino_t chip0 = chip_inode(0);
  send(R"("DO2": 1)");
  ASSERT_TRUE(wait_until([] { return chip_contents(3).find("31 0\n") != std::string::npos; }));
  ASSERT_TRUE(wait_until([&] { return chip_inode(4) != chip4 && chip_inode(0) != chip0; }));
  expect_chips({2});
  EXPECT_TRUE(agent_->wait_for_line("DO_INFO : PACKET : " + relay_packet(R"("DO2": 1)")));
}

TEST_F(Relays, SettingsSaveTurnsZeroToSevenOnAndLeavesTheRest) {
  start_with_all_chips();
  send(R"("DO9": 1, "DO11": 1)");
  ASSERT_TRUE(wait_until([] { return chips_show({9, 11}); }));
  send(R"("DO0": 1, "DO1": 1, "DO2": 1, "DO3": 1, "DO4": 1, "DO5": 1, "DO6": 1, "DO7": 1)");
  EXPECT_TRUE(wait_until([] { return chips_show({0, 1, 2, 3, 4, 5, 6, 7, 9, 11}); }));
  expect_chips({0, 1, 2, 3, 4, 5, 6, 7, 9, 11});
}

TEST_F(Relays, BrokenPacketLeavesTheRelays) {
  start_with_all_chips();
  send(R"("DO4": 1)");
  ASSERT_TRUE(wait_until([] { return chips_show({4}); }));
  ASSERT_TRUE(probe_.publish(kCmdTopic, R"({"TYP": 2, "CMD": 1})", 1));
  ASSERT_TRUE(agent_->wait_for_line("DO_ERROR: Failed to parse packet"));
  EXPECT_EQ(agent_->count_lines("DO_ERROR: Missing DATA object"), 1);
  expect_chips({4});
}

TEST_F(Relays, MissingChipIsRetriedUntilItAppears) {
  add_chip(4);
  add_chip(3);
  start_agent();
  const std::string failure = "DO_ERROR: Failed to open gpiochip0: No such file or directory";
  ASSERT_TRUE(agent_->wait_for_line(failure, harness::DEFAULT_WAIT, 2));
  EXPECT_EQ(chip_contents(4), "");
  EXPECT_EQ(chip_contents(3), "");
  EXPECT_EQ(agent_->count_lines(kSetUpLine), 0);
  add_chip(0);
  ASSERT_TRUE(agent_->wait_for_line(kSetUpLine));
  expect_chips({});
}

TEST_F(Relays, PacketBeforeTheChipsIsAppliedOnceTheyAppear) {
  start_agent();
  const std::string failure = "DO_ERROR: Failed to open gpiochip4: No such file or directory";
  ASSERT_TRUE(agent_->wait_for_line(failure));
  send(R"("DO2": 1, "DO10": 1)");
  ASSERT_TRUE(agent_->wait_for_line("DO_INFO : PACKET :"));
  // Set-up goes on failing after the packet, writing nothing.
  int failures = agent_->count_lines(failure);
  ASSERT_TRUE(agent_->wait_for_line(failure, harness::DEFAULT_WAIT, failures + 1));
  EXPECT_FALSE(std::filesystem::exists(chip_path(3)));
  for (int chip : {4, 3, 0}) add_chip(chip);
  ASSERT_TRUE(agent_->wait_for_line(kSetUpLine));
  EXPECT_TRUE(wait_until([] { return chips_show({2, 10}); }));
  expect_chips({2, 10});
}

}  // namespace

// The kernel lets released lines fall to their pull, which switches
// active-low relays on: a stopped agent leaves every line at its off level.
class RelaysOnStop : public Relays {
 protected:
  void stop_with(int sig) {
    start_with_all_chips();
    send(R"("DO0": 1, "DO1": 1, "DO2": 1, "DO3": 1, "DO4": 1, "DO5": 1, "DO6": 1, "DO7": 1, )"
         R"("DO8": 1, "DO9": 1, "DO10": 1, "DO11": 1)");
    ASSERT_TRUE(wait_until([] { return chips_show({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}); }));
    ASSERT_EQ(kill(agent_->pid(), sig), 0);
    std::optional<int> status = agent_->wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    expect_chips({});
    EXPECT_EQ(agent_->count_lines("DO_INFO : all 12 relays set off before exit."), 1);
  }
};

TEST_F(RelaysOnStop, SigtermDrivesEveryRelayOffBeforeExit) { stop_with(SIGTERM); }
TEST_F(RelaysOnStop, SigintDrivesEveryRelayOffBeforeExit) { stop_with(SIGINT); }
