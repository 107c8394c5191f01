/*
 * Feeds raw trouble code answers to decode_dtc_array and compares the JSON array text it returns,
 * and checks with dtc_answer_is_whole whether an answer carries all it announces. Each reply
 * starts with a length byte, followed by the service answer, a count and two bytes per code. The
 * two functions are independent: a cut answer still decodes to the codes that arrived, so a caller
 * needs the second one to know that the list is incomplete. Two longer replies then test duplicate
 * detection and the room for the text.
 */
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

// Makes a failing case print its name instead of a dump of its bytes; it has to sit in the
// namespace of the type to be found.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeDtcArray : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeDtcArray, GivesTheCodesOfTheReply) {
  const DecodeCase& c = GetParam();
  EXPECT_STREQ(decode_dtc_array(c.reply.data(), c.reply.size()), c.expected);
}

// The top two bits of a pair choose P, C, B or U and the other 14 are the digits: 0xC1 0x00 has
// top bits 11 and leaves 0x0100, giving U0100. The count limits the pairs read, zero pairs
// included: with count 2, the pairs 0000, 0133 and 0420 give P0133 alone. A lone byte at the end
// is no code.
INSTANTIATE_TEST_SUITE_P(
    Replies, DecodeDtcArray,
    testing::Values(
        DecodeCase{"StoredTwoCodes", {0x06, 0x43, 0x02, 0x01, 0x33, 0x04, 0x20},
                   "[\"P0133\", \"P0420\"]"},
        DecodeCase{"PendingOneCode", {0x04, 0x47, 0x01, 0x04, 0x20}, "[\"P0420\"]"},
        DecodeCase{"PermanentAnswer", {0x04, 0x4A, 0x01, 0xC1, 0x00}, "[\"U0100\"]"},
        DecodeCase{"ChassisBodyAndManufacturerCodesReported",
                   {0x0A, 0x43, 0x04, 0x41, 0x23, 0x81, 0x00, 0xC1, 0x00, 0x30, 0x00},
                   "[\"C0123\", \"B0100\", \"U0100\", \"P3000\"]"},
        DecodeCase{"HighestOfEachSystem", {0x0A, 0x43, 0x04, 0x3F, 0xFF, 0x7F, 0xFF, 0xBF, 0xFF, 0xFF, 0xFF},
                   "[\"P3FFF\", \"C3FFF\", \"B3FFF\", \"U3FFF\"]"},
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

// A single frame's bytes past its length byte are fill, never codes; and an
// answer is whole only with as many pairs as its count byte announces.
struct WholeCase {
  const char* name;
  std::vector<uint8_t> reply;
  // The codes expected even when whole is false, since the complete pairs before the cut are still
  // decoded.
  const char* codes;
  bool whole;
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class DtcAnswerLength : public testing::TestWithParam<WholeCase> {};

TEST_P(DtcAnswerLength, ReadsOnlyUpToTheLengthByte) {
  const WholeCase& c = GetParam();
  EXPECT_STREQ(decode_dtc_array(c.reply.data(), c.reply.size()), c.codes);
  EXPECT_EQ(dtc_answer_is_whole(c.reply.data(), c.reply.size()), c.whole);
}

// An answer is whole when its length covers 2 + 2 * count bytes. CutFillZero announces two codes,
// so it needs 6 but has 5; reading on into the fill would invent P0400. BareSid has length 1, so
// the zero after it is fill and not a count of none. More pairs than counted still make a whole
// answer.
INSTANTIATE_TEST_SUITE_P(
    Frames, DtcAnswerLength,
    testing::Values(
        WholeCase{"CutFillZero", {0x05, 0x43, 0x02, 0x01, 0x33, 0x04, 0x00, 0x00}, "[\"P0133\"]", false},
        WholeCase{"CutFillAA", {0x05, 0x43, 0x02, 0x01, 0x33, 0x04, 0xAA, 0xAA}, "[\"P0133\"]", false},
        WholeCase{"PendingCountOnly", {0x03, 0x47, 0x01, 0x01, 0xAA, 0xAA, 0xAA, 0xAA}, "[]", false},
        WholeCase{"BareSid", {0x01, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "[]", false},
        WholeCase{"WholeWithFill", {0x06, 0x43, 0x02, 0x01, 0x33, 0x04, 0x20, 0xAA}, "[\"P0133\", \"P0420\"]", true},
        WholeCase{"NoCodesWithFill", {0x02, 0x43, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, "[]", true},
        WholeCase{"ShortFrameNoFill", {0x04, 0x47, 0x01, 0x04, 0x20}, "[\"P0420\"]", true},
        WholeCase{"MoreThanCounted", {0x06, 0x43, 0x01, 0x01, 0x33, 0x04, 0x20, 0x55}, "[\"P0133\"]", true}),
    [](const testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.name); });

// A repeated code is recognised however many codes come before it.
TEST(DecodeDtcArrayMemory, RepeatsAfterTwentyDistinctCodesAreRecognised) {
  // The count of 23 covers 21 distinct codes and two repeats. The reply is far longer than a
  // single frame, so its first byte must not limit the reading here.
  std::vector<uint8_t> reply = {0x00, 0x43, 23};
  for (int i = 0; i < 21; ++i) {
    reply.push_back(0x01);
    // Gives P0100 to P0114, the digits being hexadecimal: 20 is 0x14.
    reply.push_back(static_cast<uint8_t>(i));
  }
  for (int code : {20, 0}) {  // the 21st and the first code again
    reply.push_back(0x01);
    reply.push_back(static_cast<uint8_t>(code));
  }
  std::string text = decode_dtc_array(reply.data(), reply.size());
  // The first repeat follows its original directly, so a missed duplicate would put P0114 twice in
  // a row.
  EXPECT_EQ(text.find("\"P0114\", \"P0114\""), std::string::npos) << text;
  // First and last occurrence are the same place, so P0100 appears once although 20 other codes
  // came between.
  EXPECT_EQ(text.rfind("\"P0100\""), text.find("\"P0100\"")) << text;
  // The quoted code and the closing bracket are 8 characters; nothing may follow P0114.
  EXPECT_EQ(text.rfind("\"P0114\"]"), text.size() - 8) << text;
}

// The largest count byte of codes still fits the array text whole.
TEST(DecodeDtcArrayMemory, TwoHundredFiftyFiveCodesFit) {
  std::vector<uint8_t> reply = {0xFF, 0x43, 0xFF};
  for (int i = 0; i < 255; ++i) {
    // i / 256 is 0 throughout, so the codes run from P0100 to P01FE. All differ, and none is
    // dropped as a repeat.
    reply.push_back(static_cast<uint8_t>(0x01 + i / 256));
    reply.push_back(static_cast<uint8_t>(i));
  }
  // The text needs 2295 characters: 255 codes of 7, 254 separators of 2 and the brackets. Cut
  // short, it would lack its closing bracket and fail to parse.
  cJSON* parsed = cJSON_Parse(decode_dtc_array(reply.data(), reply.size()));
  ASSERT_TRUE(cJSON_IsArray(parsed));
  EXPECT_EQ(cJSON_GetArraySize(parsed), 255);
  cJSON_Delete(parsed);
}

}  // namespace
