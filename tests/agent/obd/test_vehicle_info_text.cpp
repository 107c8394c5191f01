#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "agent/obd/vehicle_info.h"

namespace {

std::vector<uint8_t> bytes_of(std::vector<uint8_t> head, const std::string& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::string padded(const std::string& text, size_t size) {
  std::string out = text;
  out.resize(size, '\0');
  return out;
}

// A calibration ID as sent: 16 bytes, NUL-padded.
std::string calid(const std::string& text) { return padded(text, 16); }
// An ECU name as sent: 4 bytes of acronym, '-', 15 bytes of name, each NUL-padded.
std::string ecu_name(const std::string& acronym, const std::string& name) {
  return padded(acronym, 4) + "-" + padded(name, 15);
}

// The exchange reply of a multi-frame answer: the length byte, then the answer.
std::vector<uint8_t> answer(std::vector<uint8_t> head, const std::string& tail = "") {
  std::vector<uint8_t> reply = bytes_of(std::move(head), tail);
  reply.insert(reply.begin(), static_cast<uint8_t>(reply.size()));
  return reply;
}

struct TextCase {
  const char* name;
  uint8_t info_type;
  std::vector<uint8_t> reply;
  int stored;
  std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class VehicleInfoText : public testing::TestWithParam<TextCase> {};

TEST_P(VehicleInfoText, CleansTheAnswer) {
  const TextCase& c = GetParam();
  char text[VEHICLE_INFO_TEXT_SIZE];
  memset(text, 'x', sizeof text);
  ASSERT_EQ(vehicle_info_text_from_reply(c.info_type, c.reply.data(), c.reply.size(), text),
            c.stored);
  if (c.stored) {
    EXPECT_EQ(std::string(text), c.expected);
  }
}

const std::string VIN = "WVWZZZ1JZXW000001";

INSTANTIATE_TEST_SUITE_P(
    Answers, VehicleInfoText,
    testing::Values(
        TextCase{"MultiFrameVinDropsItemCount", 0x02, bytes_of({0x14, 0x49, 0x02, 0x01}, VIN), 1,
                 VIN},
        TextCase{"CvnAfterItemCount", 0x06,
                 {0x07, 0x49, 0x06, 0x01, 0xA1, 0xB2, 0xC3, 0xD4}, 1, "A1B2C3D4"},
        TextCase{"TwoCvnsJoined", 0x06,
                 answer({0x49, 0x06, 0x02, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x0F, 0xF0, 0x1E}), 1,
                 "A1B2C3D4, 000FF01E"},
        TextCase{"CvnOfZerosIsAValue", 0x06, {0x07, 0x49, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00}, 1,
                 "00000000"},
        TextCase{"CvnsBeyondTheCountAreFill", 0x06,
                 answer({0x49, 0x06, 0x01, 0xA1, 0xB2, 0xC3, 0xD4, 0x55, 0x55, 0x55, 0x55}), 1,
                 "A1B2C3D4"},
        TextCase{"CvnCutShortIsNotShown", 0x06,
                 answer({0x49, 0x06, 0x02, 0xA1, 0xB2, 0xC3, 0xD4, 0x11, 0x22}), 1, "A1B2C3D4"},
        TextCase{"OnlyACvnCutShort", 0x06, {0x05, 0x49, 0x06, 0x01, 0xA1, 0xB2}, 0, ""},
        TextCase{"NoCvnCounted", 0x06, {0x03, 0x49, 0x06, 0x00}, 0, ""},
        TextCase{"EcuNameAcronymAndName", 0x0A, answer({0x49, 0x0A, 0x01}, ecu_name("ECM", "EngineControl")),
                 1, "ECM-EngineControl"},
        TextCase{"EcuNameFullFields", 0x0A, answer({0x49, 0x0A, 0x01}, ecu_name("TCM1", "TransmissionCtl")),
                 1, "TCM1-TransmissionCtl"},
        TextCase{"EcuNameTrailingNulsStripped", 0x0A,
                 answer({0x49, 0x0A, 0x01}, padded("ECM-EngineCtl", 20)), 1, "ECM-EngineCtl"},
        TextCase{"EcuNameWithoutItemCount", 0x0A, answer({0x49, 0x0A}, ecu_name("ECM", "EngineControl")),
                 1, "ECM-EngineControl"},
        TextCase{"EcuNameFilledWithFf", 0x0A,
                 answer({0x49, 0x0A, 0x01}, std::string("BCM\xFF-Body\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF")),
                 1, "BCM-Body"},
        TextCase{"EcuNameCutShort", 0x0A, answer({0x49, 0x0A, 0x01}, std::string("ECM\0-Eng", 8)), 1,
                 "ECM-Eng"},
        TextCase{"CalibrationIdPaddingStripped", 0x04, answer({0x49, 0x04, 0x01}, calid("JMB*36761500")),
                 1, "JMB*36761500"},
        TextCase{"CalibrationIdsJoined", 0x04,
                 answer({0x49, 0x04, 0x03}, calid("JMB*36761500") + calid("CAL-TRANS-0042") +
                                                calid("0123456789ABCDEF")),
                 1, "JMB*36761500, CAL-TRANS-0042, 0123456789ABCDEF"},
        TextCase{"EmptyCalibrationIdSkipped", 0x04,
                 answer({0x49, 0x04, 0x02}, calid("") + calid("CAL-2")), 1, "CAL-2"},
        TextCase{"CalibrationIdsBeyondTheCountIgnored", 0x04,
                 answer({0x49, 0x04, 0x01}, calid("CAL-1") + calid("CAL-2")), 1, "CAL-1"},
        TextCase{"CalibrationIdsCutShortShowWhatCame", 0x04,
                 answer({0x49, 0x04, 0x02}, calid("CAL-1") + "CAL"), 1, "CAL-1, CAL"},
        TextCase{"SingleFrameFillAfterItsLengthIgnored", 0x04,
                 {0x05, 0x49, 0x04, 0x01, 'A', 'B', 0x55, 0x55}, 1, "AB"},
        TextCase{"PrintableFillKept", 0x04,
                 {0x07, 0x49, 0x04, 0x01, 'A', 'B', 'C', 0x55}, 1, "ABCU"},
        TextCase{"LeadingAndTrailingFfAndControlStripped", 0x04,
                 {0x0A, 0x49, 0x04, 0x01, 0xFF, 0x05, 'C', 0x01, 'D', 0xFF, 0x0D}, 1,
                 "C\\x01D"},  // the control byte inside is no text: escaped
        TextCase{"OnlyPadding", 0x04, {0x07, 0x49, 0x04, 0x01, 0x00, 0xFF, 0x00, 0x00}, 0, ""},
        TextCase{"WrongInfoType", 0x04, bytes_of({0x14, 0x49, 0x02, 0x01}, VIN), 0, ""},
        TextCase{"WrongService", 0x02, {0x06, 0x41, 0x02, 0x01, 'A', 'B'}, 0, ""},
        TextCase{"TooShort", 0x02, {0x02, 0x49}, 0, ""},
        TextCase{"NoPayload", 0x02, {0x02, 0x49, 0x02}, 0, ""},
        TextCase{"Empty", 0x02, {}, 0, ""},
        // Bytes that are not text are written \xHH: the record is plain
        // ASCII, so the file stays valid UTF-8 JSON, and nothing is lost.
        TextCase{"VinWithDelAndFfIsNoVin", 0x02,
                 bytes_of({0x14, 0x49, 0x02, 0x01}, std::string("WVWZZZ1J\x7FXW0000\xFF", 17)), 1,
                 "(not a VIN) WVWZZZ1J\\x7FXW0000"},
        TextCase{"VinHighByteInside", 0x02,
                 bytes_of({0x14, 0x49, 0x02, 0x01}, std::string("WVWZZZ1J\xE9XW000001", 17)), 1,
                 "(not a VIN) WVWZZZ1J\\xE9XW000001"},
        TextCase{"ShortVinMarked", 0x02, bytes_of({0x0B, 0x49, 0x02, 0x01}, "1HGCM826"), 1,
                 "(not a VIN) 1HGCM826"},
        TextCase{"LongVinMarked", 0x02, bytes_of({0x15, 0x49, 0x02, 0x01}, VIN + "9"), 1,
                 "(not a VIN) " + VIN + "9"},
        TextCase{"CalibrationIdWithDelAndHighBytes", 0x04,
                 answer({0x49, 0x04, 0x01}, calid(std::string("JMB\x7F" "3676\x80\\", 10))), 1,
                 "JMB\\x7F3676\\x80\\x5C"},
        TextCase{"EcuNameHighByte", 0x0A,
                 answer({0x49, 0x0A, 0x01}, ecu_name("ECM", std::string("Eng\xFE", 4))), 1,
                 "ECM-Eng\\xFE"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(VehicleInfoTextLimits, LongTextCutTo127Characters) {
  std::vector<uint8_t> reply = bytes_of({0x00, 0x49, 0x02, 0x01}, std::string(200, 'N'));
  char text[VEHICLE_INFO_TEXT_SIZE];
  ASSERT_EQ(vehicle_info_text_from_reply(0x02, reply.data(), reply.size(), text), 1);
  EXPECT_EQ(std::string(text), "(not a VIN) " + std::string(115, 'N'));
}

// Escaped bytes take four characters: a text that no longer fits is cut
// at a whole byte, never with a hole or half an escape.
TEST(VehicleInfoTextLimits, EscapedTextCutAtAWholeByte) {
  std::string payload = std::string(100, 'N') + std::string(3, '\x7F') + "TAIL";
  std::vector<uint8_t> reply = bytes_of({0x00, 0x49, 0x02, 0x01}, payload);
  char text[VEHICLE_INFO_TEXT_SIZE];
  ASSERT_EQ(vehicle_info_text_from_reply(0x02, reply.data(), reply.size(), text), 1);
  EXPECT_EQ(std::string(text), "(not a VIN) " + std::string(100, 'N') + "\\x7F\\x7F\\x7FTAI");
}

TEST(VehicleInfoTextLimits, EcuNameIsOneItemOfTwentyBytes) {
  std::vector<uint8_t> reply = bytes_of({0x00, 0x49, 0x0A, 0x01}, std::string(200, 'N'));
  char text[VEHICLE_INFO_TEXT_SIZE];
  ASSERT_EQ(vehicle_info_text_from_reply(0x0A, reply.data(), reply.size(), text), 1);
  EXPECT_EQ(std::string(text), std::string(20, 'N'));
}

// 12 CVNs and 11 separators take 118 characters; a 13th would need 128.
TEST(VehicleInfoTextLimits, CvnsThatDoNotFitAreLeftOutWhole) {
  std::vector<uint8_t> reply = {0x00, 0x49, 0x06, 15};
  std::string expected;
  for (uint8_t i = 0; i < 15; ++i) {
    reply.insert(reply.end(), {0xAB, 0xCD, 0xEF, i});
    if (i < 12) {
      char item[16];
      snprintf(item, sizeof item, "%sABCDEF%02X", i == 0 ? "" : ", ", i);
      expected += item;
    }
  }
  char text[VEHICLE_INFO_TEXT_SIZE];
  testing::internal::CaptureStdout();
  ASSERT_EQ(vehicle_info_text_from_reply(0x06, reply.data(), reply.size(), text), 1);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(text), expected);
  EXPECT_NE(log.find("OBD2 WARN: 3 of 15 items of InfoType 06 do not fit the record"), std::string::npos)
      << log;
}

// Seven 16-character IDs take 124 characters with their separators.
TEST(VehicleInfoTextLimits, CalibrationIdsThatDoNotFitAreLeftOutWhole) {
  std::string ids, expected;
  for (char c = 'A'; c < 'A' + 9; ++c) {
    std::string id(16, c);
    ids += id;
    if (c < 'A' + 7) expected += (expected.empty() ? "" : ", ") + id;
  }
  std::vector<uint8_t> reply = bytes_of({0x00, 0x49, 0x04, 9}, ids);
  char text[VEHICLE_INFO_TEXT_SIZE];
  ASSERT_EQ(vehicle_info_text_from_reply(0x04, reply.data(), reply.size(), text), 1);
  EXPECT_EQ(std::string(text), expected);
  EXPECT_EQ(strlen(text), 124u);
}

TEST(ProtocolName, FollowsTheMode) {
  build_vehicle_info_json(1);
  EXPECT_STREQ(g_can_protocol, "ISO15765-4 (11-bit)");
  build_vehicle_info_json(2);
  EXPECT_STREQ(g_can_protocol, "ISO15765-4 (29-bit)");
  build_vehicle_info_json(0);
  EXPECT_STREQ(g_can_protocol, "UNKNOWN");
  build_vehicle_info_json(3);
  EXPECT_STREQ(g_can_protocol, "UNKNOWN");
}

}  // namespace
