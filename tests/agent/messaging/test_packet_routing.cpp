#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "agent/messaging/packet_routing.h"
#include "stdout_capture.h"

namespace {

// What the receivers were handed: "obd TYP CMD" or "relay TEXT".
std::vector<std::string> s_handed;

void record_obd(int typ, int cmd) {
  s_handed.push_back("obd " + std::to_string(typ) + " " + std::to_string(cmd));
}
void record_relay(const char* text) { s_handed.push_back(std::string("relay ") + text); }

// Receivers recording what they are handed, as core registers its own.
class WithReceivers : public ::testing::Test {
 protected:
  void SetUp() override {
    s_handed.clear();
    set_packet_receivers({record_obd, record_relay});
  }
  void TearDown() override { set_packet_receivers({}); }
};

struct routing_case {
  const char* text;
  const char* printed;
};

const routing_case kRejected[] = {
    {"", "ERROR: Invalid JSON format.\n"},
    {"{", "ERROR: Invalid JSON format.\n"},
    {"TYP=3", "ERROR: Invalid JSON format.\n"},
    {R"({"TYP": "1", "CMD": 3})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"CMD": 3})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": null})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": true})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"DATA": {"TYP": 1}})", "ERROR: 'TYP' field missing or not a number.\n"},
    {"[1, 2]", "ERROR: 'TYP' field missing or not a number.\n"},
    {"7", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": 3})", "MQTT_ERROR : Unknown TYP value: 3\n"},
    {R"({"TYP": 4, "CMD": 1})", "MQTT_ERROR : Unknown TYP value: 4\n"},
    {R"({"TYP": 0})", "MQTT_ERROR : Unknown TYP value: 0\n"},
    {R"({"TYP": -1})", "MQTT_ERROR : Unknown TYP value: -1\n"},
    {R"({"TYP": 3.9})", "MQTT_ERROR : Unknown TYP value: 3\n"},
    {R"({"TYP": 0.5})", "MQTT_ERROR : Unknown TYP value: 0\n"},
    {R"({"TYP": 1e300})", "MQTT_ERROR : Unknown TYP value: 2147483647\n"},
    {R"({"TYP": -1e300})", "MQTT_ERROR : Unknown TYP value: -2147483648\n"},
    {R"({"typ": 3})", "MQTT_ERROR : Unknown TYP value: 3\n"},
};

void PrintTo(const routing_case& c, std::ostream* os) { *os << c.text; }

class Rejected : public ::testing::TestWithParam<routing_case> {
 protected:
  void SetUp() override {
    s_handed.clear();
    set_packet_receivers({record_obd, record_relay});
  }
  void TearDown() override { set_packet_receivers({}); }
};

TEST_P(Rejected, PrintsOneLineAndRoutesNothing) {
  stdout_capture out;
  handle_incoming_packet(GetParam().text);
  EXPECT_EQ(out.finish(), GetParam().printed) << GetParam().text;
  EXPECT_TRUE(s_handed.empty()) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, Rejected, ::testing::ValuesIn(kRejected));

TEST(Routing, NullTextIsInvalid) {
  stdout_capture out;
  handle_incoming_packet(nullptr);
  EXPECT_EQ(out.finish(), "ERROR: Invalid JSON format.\n");
}

TEST_F(WithReceivers, BothFamiliesAndBothTextFormsAreAccepted) {
  const char* accepted[] = {R"({"TYP": 1, "CMD": 3})", R"({"TYP":1,"CMD":3})",
                            R"({"TYP": 1.0, "CMD": 3})", R"({"TYP": 2, "CMD": 1})"};
  for (const char* text : accepted) {
    stdout_capture out;
    handle_incoming_packet(text);
    std::string printed = out.finish();
    EXPECT_EQ(printed.find("MQTT_ERROR"), std::string::npos) << text << ": " << printed;
    EXPECT_EQ(printed.find("ERROR: "), std::string::npos) << text << ": " << printed;
  }
  // An OBD command goes up as its TYP and CMD, a relay packet as its text.
  EXPECT_EQ(s_handed, (std::vector<std::string>{"obd 1 3", "obd 1 3", "obd 1 3",
                                                R"(relay {"TYP": 2, "CMD": 1})"}));
}

TEST_F(WithReceivers, CommandWithoutCmdGoesUpAsMinusOne) {
  handle_incoming_packet(R"({"TYP": 1})");
  EXPECT_EQ(s_handed, (std::vector<std::string>{"obd 1 -1"}));
}

TEST(Routing, WithoutReceiversNothingIsHandedOrPrinted) {
  set_packet_receivers({});
  stdout_capture out;
  handle_incoming_packet(R"({"TYP": 1, "CMD": 3})");
  handle_incoming_packet(R"({"TYP": 2, "CMD": 1})");
  EXPECT_EQ(out.finish(), "");
}

struct CmdCase {
  const char* name;
  const char* text;
  int expected;
};

void PrintTo(const CmdCase& c, std::ostream* os) { *os << c.name; }

class CommandNumber : public testing::TestWithParam<CmdCase> {};

TEST_P(CommandNumber, ReadsTheFirstCmd) {
  EXPECT_EQ(command_number(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CommandNumber,
    testing::Values(
        CmdCase{"PanelForm", R"({"TYP": 1, "CMD": 3})", 3},
        CmdCase{"CompactForm", R"({"TYP":1,"CMD":3})", 3},
        CmdCase{"SpaceBeforeColon", R"({"TYP":1,"CMD" : 2})", 2},
        CmdCase{"TabBeforeColon", "{\"TYP\":1,\"CMD\"\t: 2}", -1},
        CmdCase{"TabBeforeDigits", "{\"TYP\":1,\"CMD\":\t2}", 2},
        CmdCase{"ColonsAndSpacesRun", R"({"TYP":1,"CMD": :: 4})", 4},
        CmdCase{"NoSeparator", R"({"TYP":1,"CMD"2})", -1},
        CmdCase{"Negative", R"({"TYP":1,"CMD":-5})", -5},
        CmdCase{"Signed", R"({"TYP":1,"CMD":+4})", 4},
        CmdCase{"Zero", R"({"TYP":1,"CMD":0})", 0},
        CmdCase{"QuotedValue", R"({"TYP":1,"CMD":"2"})", -1},
        CmdCase{"FractionStopsAtPoint", R"({"TYP":1,"CMD":2.9})", 2},
        CmdCase{"LowerCaseKey", R"({"TYP":1,"cmd":2})", -1},
        CmdCase{"NoCmd", R"({"TYP":1})", -1},
        CmdCase{"Empty", "", -1},
        CmdCase{"TwiceFirstWins", R"({"TYP":1,"CMD":2,"DATA":{"CMD":4}})", 2},
        CmdCase{"KeyInsideDataFirst", R"({"TYP":1,"DATA":{"CMD":4},"CMD":2})", 4},
        CmdCase{"HugeSaturates", R"({"TYP":1,"CMD":99999999999999999999})", INT_MAX},
        CmdCase{"HugeNegativeSaturates", R"({"TYP":1,"CMD":-99999999999})", INT_MIN}),
    [](const testing::TestParamInfo<CmdCase>& info) { return std::string(info.param.name); });

std::string padded_command(int cmd, size_t total) {
  std::string head = R"({"TYP":1,"DATA":")";
  std::string tail = "\",\"CMD\":" + std::to_string(cmd) + "}";
  return head + std::string(total - head.size() - tail.size(), 'x') + tail;
}

// The longest text the link delivers (1023 bytes) is read to its end.
TEST_F(WithReceivers, TextOfLinkLimitIsReadWhole) {
  std::string text = padded_command(4, 1023);
  ASSERT_EQ(text.size(), 1023u);
  handle_incoming_packet(text.c_str());
  EXPECT_EQ(s_handed, (std::vector<std::string>{"obd 1 4"}));
}

}  // namespace
