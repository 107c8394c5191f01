#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "agent/messaging/mqtt_link.h"
#include "stdout_capture.h"

namespace {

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

class Rejected : public ::testing::TestWithParam<routing_case> {};

TEST_P(Rejected, PrintsOneLineAndRoutesNothing) {
  stdout_capture out;
  handle_incoming_packet(GetParam().text);
  EXPECT_EQ(out.finish(), GetParam().printed) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, Rejected, ::testing::ValuesIn(kRejected));

TEST(Routing, NullTextIsInvalid) {
  stdout_capture out;
  handle_incoming_packet(nullptr);
  EXPECT_EQ(out.finish(), "ERROR: Invalid JSON format.\n");
}

TEST(Routing, BothFamiliesAndBothTextFormsAreAccepted) {
  const char* accepted[] = {R"({"TYP": 1, "CMD": 3})", R"({"TYP":1,"CMD":3})",
                            R"({"TYP": 1.0, "CMD": 3})", R"({"TYP": 2, "CMD": 1})"};
  for (const char* text : accepted) {
    stdout_capture out;
    handle_incoming_packet(text);
    std::string printed = out.finish();
    EXPECT_EQ(printed.find("MQTT_ERROR"), std::string::npos) << text << ": " << printed;
    EXPECT_EQ(printed.find("ERROR: "), std::string::npos) << text << ": " << printed;
  }
}

}  // namespace
