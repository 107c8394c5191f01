#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/obd/dtc_read.h"

namespace {

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> reply;
  const char* expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeDtcArray : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeDtcArray, GivesTheCodesOfTheReply) {
  const DecodeCase& c = GetParam();
  EXPECT_STREQ(decode_dtc_array(c.reply.data(), c.reply.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DecodeDtcArray,
    testing::Values(
        DecodeCase{"StoredTwoCodes", {0x06, 0x43, 0x02, 0x01, 0x33, 0x04, 0x20},
                   "[\"P0133\", \"P0420\"]"},
        DecodeCase{"PendingOneCode", {0x04, 0x47, 0x01, 0x04, 0x20}, "[\"P0420\"]"},
        DecodeCase{"PermanentAnswer", {0x04, 0x4A, 0x01, 0xC1, 0x00}, "[\"U0100\"]"},
        DecodeCase{"ChassisBodyAndManufacturerCodesLeftOut",
                   {0x0A, 0x43, 0x04, 0x41, 0x23, 0x81, 0x00, 0xC1, 0x00, 0x30, 0x00},
                   "[\"U0100\"]"},
        DecodeCase{"TopBitsClearedInDigits", {0x04, 0x43, 0x01, 0xFF, 0xFF}, "[\"U3FFF\"]"},
        DecodeCase{"P2FFFIsKept", {0x04, 0x43, 0x01, 0x2F, 0xFF}, "[\"P2FFF\"]"},
        DecodeCase{"SameCodeTwiceReportedOnce", {0x08, 0x43, 0x03, 0x01, 0x33, 0x01, 0x33, 0x04, 0x20},
                   "[\"P0133\", \"P0420\"]"},
        DecodeCase{"ZeroPairsSkippedButCounted", {0x08, 0x43, 0x02, 0x00, 0x00, 0x01, 0x33, 0x04, 0x20},
                   "[\"P0133\"]"},
        DecodeCase{"AnnouncesThreeCarriesTwo", {0x07, 0x43, 0x03, 0x01, 0x33, 0x04, 0x20, 0x05},
                   "[\"P0133\", \"P0420\"]"},
        DecodeCase{"AnnouncesFewerThanCarried", {0x07, 0x43, 0x01, 0x01, 0x33, 0x04, 0x20},
                   "[\"P0133\"]"},
        DecodeCase{"NotADtcAnswer", {0x06, 0x41, 0x02, 0x01, 0x33, 0x04, 0x20}, "[]"},
        DecodeCase{"NegativeResponse", {0x03, 0x7F, 0x0A, 0x12, 0x00, 0x00, 0x00, 0x00}, "[]"},
        DecodeCase{"CountZero", {0x02, 0x43, 0x00, 0x55, 0x55, 0x55, 0x55, 0x55}, "[]"},
        DecodeCase{"ThreeBytesOnly", {0x02, 0x43, 0x01}, "[]"},
        DecodeCase{"Empty", {}, "[]"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Beyond the first 20 distinct codes a repeat is no longer recognised.
TEST(DecodeDtcArrayMemory, RepeatsAfterTwentyDistinctCodesAreReported) {
  std::vector<uint8_t> reply = {0x00, 0x43, 22};
  for (int i = 0; i < 21; ++i) {
    reply.push_back(0x01);
    reply.push_back(static_cast<uint8_t>(i));
  }
  reply.push_back(0x01);
  reply.push_back(20);  // the 21st code again: not remembered
  std::string text = decode_dtc_array(reply.data(), reply.size());
  EXPECT_NE(text.find("\"P0114\", \"P0114\"]"), std::string::npos) << text;

  reply[reply.size() - 1] = 0;  // the first code again: remembered
  text = decode_dtc_array(reply.data(), reply.size());
  EXPECT_EQ(text.find("\"P0114\", \"P0100\""), std::string::npos) << text;
  EXPECT_EQ(text.rfind("\"P0114\"]"), text.size() - 8) << text;
}

// The largest count byte of codes still fits the array text whole.
TEST(DecodeDtcArrayMemory, TwoHundredFiftyFiveCodesFit) {
  std::vector<uint8_t> reply = {0xFF, 0x43, 0xFF};
  for (int i = 0; i < 255; ++i) {
    reply.push_back(static_cast<uint8_t>(0x01 + i / 256));
    reply.push_back(static_cast<uint8_t>(i));
  }
  cJSON* parsed = cJSON_Parse(decode_dtc_array(reply.data(), reply.size()));
  ASSERT_TRUE(cJSON_IsArray(parsed));
  EXPECT_EQ(cJSON_GetArraySize(parsed), 255);
  cJSON_Delete(parsed);
}

struct FilterCase {
  const char* name;
  const char* stored;
  const char* pending;
  const char* expected;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class KeepOnlyPendingInStored : public testing::TestWithParam<FilterCase> {};

TEST_P(KeepOnlyPendingInStored, LeavesTheStoredCodesThatArePending) {
  const FilterCase& c = GetParam();
  cJSON* stored = cJSON_Parse(c.stored);
  cJSON* pending = cJSON_Parse(c.pending);
  keep_only_pending_in_stored(stored, pending);
  char* text = cJSON_PrintUnformatted(stored);
  EXPECT_STREQ(text, c.expected);
  cJSON_free(text);
  cJSON_Delete(stored);
  cJSON_Delete(pending);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, KeepOnlyPendingInStored,
    testing::Values(
        FilterCase{"ExampleVehicle", R"(["P0133","P0420"])", R"(["P0420"])", R"(["P0420"])"},
        FilterCase{"NoPendingEmptiesStored", R"(["P0133","P0420"])", "[]", "[]"},
        FilterCase{"OrderKept", R"(["P0300","P0133","P0420","U0100"])",
                   R"(["U0100","P0420","P0300"])", R"(["P0300","P0420","U0100"])"},
        FilterCase{"ExactComparison", R"(["p0420","P0420"])", R"(["P0420"])", R"(["P0420"])"},
        FilterCase{"NonTextElementsRemoved", R"([1,"P0420",null,{"a":1}])", R"(["P0420"])",
                   R"(["P0420"])"},
        FilterCase{"RepeatsBothKept", R"(["P0420","P0420"])", R"(["P0420"])",
                   R"(["P0420","P0420"])"}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

}  // namespace
