#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "agent/relays/relay_packet.h"
#include "agent/relays/relay_states.h"

namespace {

using States = std::array<int, RELAY_COUNT>;

// Every case starts from this mix, so "unchanged" and "set" tell apart.
constexpr States kBefore = {1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};

States with(std::initializer_list<std::pair<int, int>> changes) {
  States states = kBefore;
  for (auto [relay, state] : changes) states[relay] = state;
  return states;
}

States current_states() {
  States states;
  for (int i = 0; i < RELAY_COUNT; i++) states[i] = g_arr_do_states[i];
  return states;
}

std::string packet_with_do(const std::string& members) {
  return R"({"TYP":2,"CMD":1,"DATA":{"method":"status","params":{"msgid":"do_val","DO":{)" +
         members + "}}}}";
}

struct ParseCase {
  const char* name;
  std::string text;
  int result;
  States after;
  std::string output;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseDoPacket : public testing::TestWithParam<ParseCase> {
 protected:
  void SetUp() override {
    for (int i = 0; i < RELAY_COUNT; i++) g_arr_do_states[i] = kBefore[i];
  }
};

TEST_P(ParseDoPacket, SetsNamedRelaysOnly) {
  const ParseCase& c = GetParam();
  testing::internal::CaptureStdout();
  int result = parse_do_packet(c.text.c_str());
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(current_states(), c.after);
  EXPECT_EQ(output, c.output);
}

const ParseCase kCases[] = {
    {"OnlyDo2On", packet_with_do(R"("DO2":1)"), 1, with({{2, 1}}), ""},
    {"ZeroTurnsOff", packet_with_do(R"("DO0":0,"DO3":0)"), 1, with({{0, 0}, {3, 0}}), ""},
    {"SettingsSaveTurnsZeroToSevenOn",
     packet_with_do(R"("DO0":1,"DO1":1,"DO2":1,"DO3":1,"DO4":1,"DO5":1,"DO6":1,"DO7":1)"), 1,
     {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1}, ""},
    {"BeyondDo11Ignored", packet_with_do(R"("DO12":1,"DO13":0,"DO100":1)"), 1, kBefore, ""},
    {"IntegerPartCounts",
     packet_with_do(R"("DO0":0.5,"DO1":-3,"DO3":-0.9,"DO4":2.7,"DO5":0.0,"DO6":1e300)"), 1,
     with({{0, 0}, {1, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1}}), ""},
    {"NonNumbersKeepTheirRelay",
     packet_with_do(R"("DO1":"1","DO3":true,"DO5":null,"DO7":[1],"DO9":{},"DO2":1)"), 1,
     with({{2, 1}}), ""},
    {"EmptyDoChangesNothing", packet_with_do(""), 1, kBefore, ""},
    {"KeysIgnoreCase", R"({"typ":2,"data":{"PARAMS":{"Do":{"do2":1,"dO4":1,"Do0":0}}}})", 1,
     with({{2, 1}, {4, 1}, {0, 0}}), ""},
    {"NamesMatchWhole", packet_with_do(R"("DO10":1,"DO1x":1,"DO01":1)"), 1, with({{10, 1}}), ""},
    {"InvalidJson", "{\"DATA\":", 0, kBefore, "DO_ERROR: Invalid JSON format\n"},
    {"EmptyText", "", 0, kBefore, "DO_ERROR: Invalid JSON format\n"},
    {"NoData", R"({"TYP":2,"CMD":1})", 0, kBefore, "DO_ERROR: Missing DATA object\n"},
    {"DataNotObject", R"({"TYP":2,"DATA":"x"})", 0, kBefore, "DO_ERROR: Missing DATA object\n"},
    {"NoParams", R"({"TYP":2,"DATA":{"method":"status"}})", 0, kBefore,
     "DO_ERROR: Missing params object\n"},
    {"ParamsNotObject", R"({"DATA":{"params":[1]}})", 0, kBefore,
     "DO_ERROR: Missing params object\n"},
    {"NoDo", R"({"DATA":{"params":{"msgid":"do_val"}}})", 0, kBefore,
     "DO_ERROR: DO object missing\n"},
    {"DoNotObject", R"({"DATA":{"params":{"DO":1}}})", 0, kBefore, "DO_ERROR: DO object missing\n"},
    {"RelaysAtTopLevelAreNotRead", R"({"DO2":1,"DATA":{"params":{"DO":{}}}})", 1, kBefore, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseDoPacket, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
