/*
 * Hands packet texts to handle_incoming_packet and checks the exact line printed and what reached
 * the receivers. A TYP of 1 goes to the OBD receiver as two numbers, a TYP of 2 to the relay
 * receiver as the unchanged text, and other packets end in an error line. The recording receivers
 * append to one shared list, which the fixtures clear before they register them; they are taken
 * away again after each test, because the plain tests expect none.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "agent/messaging/packet_routing.h"
#include "stdout_capture.h"

namespace {

// What the receivers were handed: "obd TYP CMD" or "relay TEXT".
std::vector<std::string> s_handed;

// Both recorders write text into the same list, so one comparison covers which receiver was
// called, with what, and in which order.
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
  // Empty receivers hand nothing on, so a later test without this fixture cannot add to the list.
  void TearDown() override { set_packet_receivers({}); }
};

struct routing_case {
  const char* text;
  const char* printed;
};

// The rows also fix the order of the checks: the JSON first, then TYP, then its family, then CMD.
// So a lone TYP of 3 is reported as unknown and not as lacking a CMD. A number must be whole and
// fit an int, which 2147483648 misses by one. Keys match in any letter case, so "TYP" and "typ"
// together count as a duplicate, and that is refused even when both say 1.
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
    {R"({"typ": 3})", "MQTT_ERROR : Unknown TYP value: 3\n"},
    // TYP is the packet's own integer member, once.
    {R"({"TYP": 1.9, "CMD": 3})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": 3.9})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": 0.5})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": 1e300, "CMD": 3})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": -1e300})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": 2147483648, "CMD": 3})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": 1, "CMD": 3, "TYP": 2})", "ERROR: 'TYP' field missing or not a number.\n"},
    {R"({"TYP": 1, "typ": 1, "CMD": 3})", "ERROR: 'TYP' field missing or not a number.\n"},
    // So is CMD of a family-1 command: nothing inside DATA, no text, no fraction.
    {R"({"TYP":1,"DATA":{"CMD":4},"CMD":3,"CMD":4})", "ERROR: 'CMD' field missing or not an integer.\n"},
    {R"({"TYP":1,"DATA":{"CMD":4}})", "ERROR: 'CMD' field missing or not an integer.\n"},
    {R"({"TYP": 1})", "ERROR: 'CMD' field missing or not an integer.\n"},
    {R"({"TYP": 1, "CMD": "4"})", "ERROR: 'CMD' field missing or not an integer.\n"},
    {R"({"TYP": 1, "CMD": 3.5})", "ERROR: 'CMD' field missing or not an integer.\n"},
    {R"({"TYP": 1, "CMD": null})", "ERROR: 'CMD' field missing or not an integer.\n"},
    {R"({"TYP": 1, "CMD": [4]})", "ERROR: 'CMD' field missing or not an integer.\n"},
    {R"({"TYP": 1, "CMD": 99999999999})", "ERROR: 'CMD' field missing or not an integer.\n"},
    {R"({"TYP": 1, "CMD": 3, "cmd": 4})", "ERROR: 'CMD' field missing or not an integer.\n"},
};

// GoogleTest finds this by its argument type, so it must stay in the same namespace as the struct.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const routing_case& c, std::ostream* os) { *os << c.text; }

// TestWithParam already brings the Test base, so this class repeats the set-up of WithReceivers
// instead of inheriting it, which would give it that base twice.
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
  // Empty means that neither receiver was called, also for rows whose TYP was valid and only the
  // CMD was bad.
  EXPECT_TRUE(s_handed.empty()) << GetParam().text;
}

// Without a name generator the cases are numbered by position, so a row added in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, Rejected, ::testing::ValuesIn(kRejected));

TEST(Routing, NullTextIsInvalid) {
  stdout_capture out;
  handle_incoming_packet(nullptr);
  EXPECT_EQ(out.finish(), "ERROR: Invalid JSON format.\n");
}

TEST_F(WithReceivers, BothFamiliesAndBothTextFormsAreAccepted) {
  // 1.0 is a whole number and passes as TYP 1, unlike the 1.9 among the rejected rows.
  const char* accepted[] = {R"({"TYP": 1, "CMD": 3})", R"({"TYP":1,"CMD":3})",
                            R"({"TYP": 1.0, "CMD": 3})", R"({"TYP": 2, "CMD": 1})"};
  for (const char* text : accepted) {
    stdout_capture out;
    handle_incoming_packet(text);
    std::string printed = out.finish();
    // Two searches are needed because the texts differ: "MQTT_ERROR :" has a blank before its
    // colon and so does not contain "ERROR: ".
    EXPECT_EQ(printed.find("MQTT_ERROR"), std::string::npos) << text << ": " << printed;
    EXPECT_EQ(printed.find("ERROR: "), std::string::npos) << text << ": " << printed;
  }
  // An OBD command goes up as its TYP and CMD, a relay packet as its text.
  EXPECT_EQ(s_handed, (std::vector<std::string>{"obd 1 3", "obd 1 3", "obd 1 3",
                                                R"(relay {"TYP": 2, "CMD": 1})"}));
}

// The envelope's own members count, wherever they stand and in any letter
// case; members of the same names inside DATA do not.
TEST_F(WithReceivers, CommandIsReadFromTheEnvelopeOnly) {
  // In the second text DATA comes first with TYP 2 and CMD 4, yet the result must be obd 1 3. The
  // values -5 and 0 are handed on as they are: a CMD must be an integer here, but its range is
  // left to the receiver.
  const char* texts[] = {
      R"({"TYP":1,"DATA":{"CMD":4},"CMD":3})", R"({"DATA":{"TYP":2,"CMD":4},"CMD":3,"TYP":1})",
      R"({"typ":1,"cmd":3})", R"({"TYP":1,"CMD":3.0})", R"({"TYP":1,"CMD":-5})",
      R"({"TYP":1,"CMD":0})"};
  for (const char* text : texts) {
    stdout_capture out;
    handle_incoming_packet(text);
    EXPECT_EQ(out.finish(), "") << text;
  }
  EXPECT_EQ(s_handed, (std::vector<std::string>{"obd 1 3", "obd 1 3", "obd 1 3", "obd 1 3",
                                                "obd 1 -5", "obd 1 0"}));
}

struct retained_case {
  const char* text;
  const char* handed;   // what goes up, or "" when dropped
  const char* printed;
};

void PrintTo(const retained_case& c, std::ostream* os) { *os << c.text; }

// Takes the parameter through the interface class, which has no Test base, so it can inherit the
// recording set-up.
class Retained : public WithReceivers, public ::testing::WithParamInterface<retained_case> {};

// A retained packet is the broker's copy from an earlier connection: only the
// panel's start-up idle command is meant to be acted on so.
TEST_P(Retained, OnlyTheStartUpIdleIsActedOn) {
  stdout_capture out;
  handle_incoming_packet(GetParam().text, /*retained=*/true);
  EXPECT_EQ(out.finish(), GetParam().printed);
  std::vector<std::string> expected;
  // An empty handed text stands for no call at all, so the expected list stays empty instead of
  // holding an empty string.
  if (*GetParam().handed != '\0') expected.push_back(GetParam().handed);
  EXPECT_EQ(s_handed, expected);
}

// Of the retained packets only TYP 1 with CMD 11 gets through; its neighbour 10 is dropped. A
// dropped relay packet is logged without a CMD. The 11.5 is neither cut to 11 nor logged as
// dropped, so the integer check comes before the retained one.
INSTANTIATE_TEST_SUITE_P(
    Table, Retained,
    ::testing::Values(
        retained_case{R"({"TYP": 1, "CMD": 11})", "obd 1 11", ""},
        retained_case{R"({"TYP": 1, "CMD": 4})", "",
                      "MQTT_ERROR : Retained command dropped: TYP 1, CMD 4\n"},
        retained_case{R"({"TYP": 1, "CMD": 3})", "",
                      "MQTT_ERROR : Retained command dropped: TYP 1, CMD 3\n"},
        retained_case{R"({"TYP": 1, "CMD": 10})", "",
                      "MQTT_ERROR : Retained command dropped: TYP 1, CMD 10\n"},
        retained_case{R"({"TYP": 2, "CMD": 1, "DATA": {}})", "",
                      "MQTT_ERROR : Retained command dropped: TYP 2\n"},
        retained_case{R"({"TYP": 1, "CMD": 11.5})", "",
                      "ERROR: 'CMD' field missing or not an integer.\n"}));

// The same packets, not retained, are acted on.
TEST_F(WithReceivers, UnretainedCommandsAreActedOn) {
  // CMD 4 and the relay packet are both dropped in the retained table, so the flag alone makes the
  // difference.
  handle_incoming_packet(R"({"TYP": 1, "CMD": 4})", false);
  handle_incoming_packet(R"({"TYP": 2, "CMD": 1})", false);
  EXPECT_EQ(s_handed, (std::vector<std::string>{"obd 1 4", R"(relay {"TYP": 2, "CMD": 1})"}));
}

// Both packets are valid, so the code gets as far as handing them over and must then pass by an
// empty receiver, since calling it would crash.
TEST(Routing, WithoutReceiversNothingIsHandedOrPrinted) {
  set_packet_receivers({});
  stdout_capture out;
  handle_incoming_packet(R"({"TYP": 1, "CMD": 3})");
  handle_incoming_packet(R"({"TYP": 2, "CMD": 1})");
  EXPECT_EQ(out.finish(), "");
}

// Builds a family-1 packet of exactly total bytes by filling DATA with x. The total must not be
// below the fixed parts, 27 bytes for a one-digit cmd, or the unsigned subtraction wraps to a huge
// length. For 1023 the filler is 996 bytes.
std::string padded_command(int cmd, size_t total) {
  std::string head = R"({"TYP":1,"DATA":")";
  std::string tail = "\",\"CMD\":" + std::to_string(cmd) + "}";
  return head + std::string(total - head.size() - tail.size(), 'x') + tail;
}

// The longest text the link delivers (1023 bytes) is read to its end.
TEST_F(WithReceivers, TextOfLinkLimitIsReadWhole) {
  // CMD and the closing brace stand at the very end, so losing even one byte makes the JSON
  // invalid and nothing would be handed on.
  std::string text = padded_command(4, 1023);
  ASSERT_EQ(text.size(), 1023u);
  handle_incoming_packet(text.c_str());
  EXPECT_EQ(s_handed, (std::vector<std::string>{"obd 1 4"}));
}

}  // namespace
