#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <thread>

#include "agent/core/command_intake.h"
#include "agent/core/obd_thread.h"
#include "agent/ground/thread_state.h"

namespace {

struct ParseCase {
  const char* name;
  const char* text;
  int expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseReceivedCmd : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseReceivedCmd, ReadsTheFirstCmd) {
  command_for_can(GetParam().text);
  EXPECT_EQ(parse_received_cmd(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseReceivedCmd,
    testing::Values(
        ParseCase{"PanelForm", R"({"TYP": 1, "CMD": 3})", 3},
        ParseCase{"CompactForm", R"({"TYP":1,"CMD":3})", 3},
        ParseCase{"SpaceBeforeColon", R"({"TYP":1,"CMD" : 2})", 2},
        ParseCase{"TabBeforeColon", "{\"TYP\":1,\"CMD\"\t: 2}", -1},
        ParseCase{"TabBeforeDigits", "{\"TYP\":1,\"CMD\":\t2}", 2},
        ParseCase{"ColonsAndSpacesRun", R"({"TYP":1,"CMD": :: 4})", 4},
        ParseCase{"NoSeparator", R"({"TYP":1,"CMD"2})", -1},
        ParseCase{"Negative", R"({"TYP":1,"CMD":-5})", -5},
        ParseCase{"Signed", R"({"TYP":1,"CMD":+4})", 4},
        ParseCase{"Zero", R"({"TYP":1,"CMD":0})", 0},
        ParseCase{"QuotedValue", R"({"TYP":1,"CMD":"2"})", -1},
        ParseCase{"FractionStopsAtPoint", R"({"TYP":1,"CMD":2.9})", 2},
        ParseCase{"LowerCaseKey", R"({"TYP":1,"cmd":2})", -1},
        ParseCase{"NoCmd", R"({"TYP":1})", -1},
        ParseCase{"Empty", "", -1},
        ParseCase{"TwiceFirstWins", R"({"TYP":1,"CMD":2,"DATA":{"CMD":4}})", 2},
        ParseCase{"KeyInsideDataFirst", R"({"TYP":1,"DATA":{"CMD":4},"CMD":2})", 4},
        ParseCase{"HugeSaturates", R"({"TYP":1,"CMD":99999999999999999999})", INT_MAX},
        ParseCase{"HugeNegativeSaturates", R"({"TYP":1,"CMD":-99999999999})", INT_MIN}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

std::string padded_command(int cmd, size_t total) {
  std::string head = R"({"TYP":1,"DATA":")";
  std::string tail = "\",\"CMD\":" + std::to_string(cmd) + "}";
  return head + std::string(total - head.size() - tail.size(), 'x') + tail;
}

TEST(CommandIntake, TextOfLinkLimitIsKeptWhole) {
  std::string text = padded_command(4, 1023);
  ASSERT_EQ(text.size(), 1023u);
  command_for_can(text.c_str());
  EXPECT_EQ(parse_received_cmd(), 4);
  EXPECT_EQ(std::string(g_can_cmd), text);
}

TEST(CommandIntake, ShorterTextAfterLongerHasNothingLeftOver) {
  command_for_can(padded_command(4, 900).c_str());
  command_for_can(R"({"TYP":1})");
  EXPECT_EQ(parse_received_cmd(), -1);
  EXPECT_STREQ(g_can_cmd, R"({"TYP":1})");
}

TEST(CommandIntake, OverlongTextIsRefusedAndKeepsThePrevious) {
  command_for_can(R"({"TYP":1,"CMD":3})");
  change_obd2_thrd_state(obd_state::idle);
  command_for_can(padded_command(2, 1024).c_str());
  EXPECT_EQ(parse_received_cmd(), 3);
  EXPECT_EQ(g_obd2_com_thrd_state.load(), obd_state::idle);
}

TEST(CommandIntake, StoresTheCommandState) {
  change_obd2_thrd_state(obd_state::idle);
  command_for_can(R"({"TYP":1,"CMD":1})");
  EXPECT_EQ(g_obd2_com_thrd_state.load(), obd_state::cmd_received);
}

// The intake waits while the OBD thread holds the lock (an idle pass).
TEST(CommandIntake, WaitsForTheIdlePassLock) {
  change_obd2_thrd_state(obd_state::idle);
  std::atomic<bool> stored{false};
  std::thread intake;
  {
    std::lock_guard<std::mutex> idle_pass(obd_state_mutex);
    intake = std::thread([&] {
      command_for_can(R"({"TYP":1,"CMD":2})");
      stored = true;
    });
    for (int i = 0; i < 1000 && !stored; ++i) std::this_thread::yield();
    EXPECT_FALSE(stored);
    EXPECT_EQ(g_obd2_com_thrd_state.load(), obd_state::idle);
  }
  intake.join();
  EXPECT_EQ(g_obd2_com_thrd_state.load(), obd_state::cmd_received);
  EXPECT_EQ(parse_received_cmd(), 2);
}

// Commands replacing each other while the parse reads: every parse, under
// obd_state_mutex as the OBD thread runs it, sees one whole command, never
// a mix of two.
TEST(CommandIntake, ParseNeverSeesAHalfWrittenCommand) {
  // A torn copy of one over the other reads as another number (2111111, 11...).
  const std::string long_text = R"({"TYP":1,"CMD":1111111,"DATA":")" + std::string(900, 'x') + "\"}";
  const std::string short_text = R"({"TYP":1,"CMD":2})";
  command_for_can(short_text.c_str());
  std::atomic<bool> done{false};
  std::thread intake([&] {
    for (int i = 0; !done; ++i) command_for_can((i % 2 ? long_text : short_text).c_str());
  });
  for (int i = 0; i < 2000; ++i) {
    int cmd = 0;
    {
      std::lock_guard<std::mutex> lock(obd_state_mutex);
      cmd = parse_received_cmd();
    }
    ASSERT_TRUE(cmd == 1111111 || cmd == 2) << cmd;
  }
  done = true;
  intake.join();
}

}  // namespace
