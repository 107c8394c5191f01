// A private directory of simulated GPIO chips for one test, and readers of
// what the stand-in wrote into it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>

class SimChipDir {
 public:
  SimChipDir() {
    char pattern[] = "/tmp/gpio-sim-test.XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir_ = made ? made : "";
    setenv("GPIO_SIM_DIR", dir_.c_str(), 1);
  }
  ~SimChipDir() {
    unsetenv("GPIO_SIM_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::string& dir() const { return dir_; }
  std::string path(int chip) const { return dir_ + "/gpiochip" + std::to_string(chip); }

  void add(int chip) const { std::ofstream(path(chip)).flush(); }
  void add(std::initializer_list<int> chips) const {
    for (int chip : chips) add(chip);
  }

  std::string contents(int chip) const {
    std::ifstream in(path(chip));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string dir_;
};

// The chip file the stand-in writes for consumer driving these levels.
inline std::string chip_file(const std::string& consumer, const std::map<unsigned, int>& levels) {
  std::string text = "consumer " + consumer + "\n";
  for (const auto& [offset, level] : levels)
    text += std::to_string(offset) + " " + std::to_string(level) + "\n";
  return text;
}

// The three chip files with every relay off (all lines high) except those listed on.
struct RelayFiles {
  std::string chip4, chip3, chip0;
};

inline RelayFiles relay_files(std::initializer_list<int> relays_on) {
  auto level = [&](int relay) {
    for (int on : relays_on)
      if (on == relay) return 0;
    return 1;
  };
  return {
      chip_file("do_ctrl_chip4",
                {{10, level(0)}, {11, level(1)}, {0, level(3)}, {14, level(6)}, {13, level(8)}}),
      chip_file("do_ctrl_chip3", {{31, level(2)}, {27, level(4)}, {26, level(5)}, {25, level(7)}}),
      chip_file("do_ctrl_chip0", {{20, level(9)}, {21, level(10)}, {13, level(11)}}),
  };
}

inline void expect_relay_files(const SimChipDir& chips, std::initializer_list<int> relays_on) {
  RelayFiles want = relay_files(relays_on);
  EXPECT_EQ(chips.contents(4), want.chip4);
  EXPECT_EQ(chips.contents(3), want.chip3);
  EXPECT_EQ(chips.contents(0), want.chip0);
}
