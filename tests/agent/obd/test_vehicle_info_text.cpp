#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "agent/obd/vehicle_info.h"

namespace {

std::vector<uint8_t> bytes_of(std::vector<uint8_t> head, const std::string& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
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
        TextCase{"CvnAsHexIncludingItemCount", 0x06,
                 {0x07, 0x49, 0x06, 0x01, 0xA1, 0xB2, 0xC3, 0xD4}, 1, "01A1B2C3D4"},
        TextCase{"EcuNameTrailingNulsStripped", 0x0A,
                 bytes_of({0x17, 0x49, 0x0A, 0x01}, std::string("ECM-EngineCtl\0\0\0\0\0\0\0", 20)),
                 1, "ECM-EngineCtl"},
        TextCase{"PrintableFillKept", 0x04,
                 {0x07, 0x49, 0x04, 0x01, 'A', 'B', 'C', 0x55}, 1, "ABCU"},
        TextCase{"LeadingAndTrailingFfAndControlStripped", 0x04,
                 {0x0A, 0x49, 0x04, 0x01, 0xFF, 0x05, 'C', 0x01, 'D', 0xFF, 0x0D}, 1,
                 std::string("C\x01" "D")},
        TextCase{"OnlyPadding", 0x04, {0x07, 0x49, 0x04, 0x01, 0x00, 0xFF, 0x00, 0x00}, 0, ""},
        TextCase{"WrongInfoType", 0x04, bytes_of({0x14, 0x49, 0x02, 0x01}, VIN), 0, ""},
        TextCase{"WrongService", 0x02, {0x06, 0x41, 0x02, 0x01, 'A', 'B'}, 0, ""},
        TextCase{"TooShort", 0x02, {0x02, 0x49}, 0, ""},
        TextCase{"NoPayload", 0x02, {0x02, 0x49, 0x02}, 0, ""},
        TextCase{"Empty", 0x02, {}, 0, ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(VehicleInfoTextLimits, LongTextCutTo127Characters) {
  std::vector<uint8_t> reply = bytes_of({0x00, 0x49, 0x0A, 0x01}, std::string(200, 'N'));
  char text[VEHICLE_INFO_TEXT_SIZE];
  ASSERT_EQ(vehicle_info_text_from_reply(0x0A, reply.data(), reply.size(), text), 1);
  EXPECT_EQ(std::string(text), std::string(127, 'N'));
}

TEST(VehicleInfoTextLimits, CvnStopsAfter63Bytes) {
  std::vector<uint8_t> reply = {0x00, 0x49, 0x06};
  reply.insert(reply.end(), 80, 0xAB);
  char text[VEHICLE_INFO_TEXT_SIZE];
  ASSERT_EQ(vehicle_info_text_from_reply(0x06, reply.data(), reply.size(), text), 1);
  std::string expected;
  for (int i = 0; i < 63; ++i) expected += "AB";
  EXPECT_EQ(std::string(text), expected);
}

TEST(ProtocolName, FollowsTheMode) {
  build_vehicle_info_json(1, 500000);
  EXPECT_STREQ(g_can_protocol, "ISO15765-4 (11-bit)");
  build_vehicle_info_json(2, 250000);
  EXPECT_STREQ(g_can_protocol, "ISO15765-4 (29-bit)");
  build_vehicle_info_json(0, 500000);
  EXPECT_STREQ(g_can_protocol, "UNKNOWN");
  build_vehicle_info_json(3, 500000);
  EXPECT_STREQ(g_can_protocol, "UNKNOWN");
}

}  // namespace
