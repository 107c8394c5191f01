/*
 * Checks the decoding of freeze-frame bytes and the reply made from them, using plain byte arrays
 * and no sockets. The steps follow the order in which a frame is read: the two code bytes become a
 * trouble code, support bitmaps become a set of PIDs, and value bytes are converted and appended
 * to a freeze_frame. A reply builder then writes the frames as compact JSON into a buffer of fixed
 * size.
 */
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/obd/freeze_frame_decode.h"

namespace {

struct CodeCase {
  std::vector<uint8_t> bytes;
  const char* code;  // nullptr: no frame
};

class FrameCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FrameCode, PidTwoNamesTheCodeThatStoredTheFrame) {
  const CodeCase& c = GetParam();
  char code[DTC_TEXT_SIZE] = "";
  bool stored = freeze_frame_code(c.bytes.data(), c.bytes.size(), code);
  if (c.code == nullptr) {
    EXPECT_FALSE(stored);
  } else {
    ASSERT_TRUE(stored);
    EXPECT_STREQ(code, c.code);
  }
}

// The top two bits of the first byte pick the letter (P, C, B, U), the next two the first digit,
// and the remaining three nibbles are hex digits. 0x41 0x23 has 01 for C, 00 for 0, then 1, 2, 3:
// C0123. Two zero bytes mean that no frame is stored, and one byte is too short for a code.
INSTANTIATE_TEST_SUITE_P(J1979, FrameCode,
                         ::testing::Values(CodeCase{{0x04, 0x20}, "P0420"},
                                           CodeCase{{0x01, 0x33}, "P0133"},
                                           CodeCase{{0x41, 0x23}, "C0123"},
                                           CodeCase{{0x81, 0x00}, "B0100"},
                                           CodeCase{{0xC1, 0x00}, "U0100"},
                                           CodeCase{{0x3F, 0xFF}, "P3FFF"},
                                           CodeCase{{0x00, 0x00}, nullptr},
                                           CodeCase{{0x04}, nullptr}));

// A bit stands for base + 8 * byte index + (8 - bit number). In the first bitmap 0x18 is byte 1
// with bits 4 and 3, so 8 + 4 = 0x0C and 8 + 5 = 0x0D. The last bit is returned as the result and
// not marked.
TEST(FramePids, BitmapMarksItsPidsAndAnnouncesTheNext) {
  bool supported[256] = {};
  const uint8_t first[] = {0x40, 0x18, 0x00, 0x01};  // 02, 0C, 0D; 20 follows
  EXPECT_TRUE(mark_frame_pids(0x00, first, sizeof first, supported));
  const uint8_t second[] = {0x80, 0x00, 0x00, 0x00};  // 21; nothing follows
  EXPECT_FALSE(mark_frame_pids(0x20, second, sizeof second, supported));
  std::vector<int> marked;
  for (int pid = 0; pid < 256; ++pid)
    if (supported[pid]) marked.push_back(pid);
  EXPECT_EQ(marked, (std::vector<int>{0x02, 0x0C, 0x0D, 0x21}));  // 20 is a bitmap, not a value
}

TEST(FramePids, LastBitmapAndShortBitmapEndTheWalk) {
  bool supported[256] = {};
  const uint8_t all[] = {0xFF, 0xFF, 0xFF, 0xFF};
  // The last bit here would stand for 0xE0 + 32 = 0x100, past the end of the array. It must
  // neither announce another bitmap nor wrap round to PID 0x00.
  EXPECT_FALSE(mark_frame_pids(0xE0, all, sizeof all, supported));
  EXPECT_TRUE(supported[0xFF]);
  EXPECT_TRUE(supported[0xE1]);
  EXPECT_FALSE(supported[0x00]);
  EXPECT_FALSE(mark_frame_pids(0x00, all, 3, supported));
}

TEST(FrameValues, ConvertedLikeLiveValuesCataloguePidsOnly) {
  freeze_frame frame{};
  const uint8_t rpm[] = {0x1A, 0xF8};
  const uint8_t coolant[] = {0x7B};
  const uint8_t status[] = {0x00, 0x07, 0x65, 0x00};
  EXPECT_TRUE(add_frame_value(&frame, 0x0C, rpm, sizeof rpm));
  EXPECT_TRUE(add_frame_value(&frame, 0x05, coolant, sizeof coolant));
  EXPECT_FALSE(add_frame_value(&frame, 0x01, status, sizeof status));  // not a catalogue PID
  EXPECT_FALSE(add_frame_value(&frame, 0x0D, rpm, 0));
  // The two refused values take no slot. values and catalogue_index run in parallel: 0x1AF8 is
  // 6904, and 6904 / 4 = 1726; 0x7B is 123, and 123 - 40 = 83.
  ASSERT_EQ(frame.value_count, 2);
  EXPECT_FLOAT_EQ(frame.values[0], 1726.0f);
  EXPECT_FLOAT_EQ(frame.values[1], 83.0f);
  EXPECT_STREQ(short_keys[frame.catalogue_index[0]], "ENGRPM");
}

freeze_frame make_frame(const char* code, std::vector<std::pair<uint8_t, std::vector<uint8_t>>> values) {
  freeze_frame frame{};
  snprintf(frame.code, sizeof frame.code, "%s", code);
  for (auto& [pid, bytes] : values) add_frame_value(&frame, pid, bytes.data(), bytes.size());
  return frame;
}

TEST(FreezeFrameReply, CompactTextWithTwoDecimalValues) {
  // 0x1AF9 / 4 = 6905 / 4 = 1726.25, and 0x80 gives 128 * 100 / 255 = 50.196, shown as 50.2:
  // trailing zeros are not written.
  freeze_frame frames[] = {make_frame("P0420", {{0x0C, {0x1A, 0xF9}}, {0x05, {0x7B}}, {0x04, {0x80}}}),
                           make_frame("U0100", {})};
  char out[512];
  int left_out = -1;
  ASSERT_TRUE(build_freeze_frame_reply(frames, 2, out, sizeof out, &left_out));
  EXPECT_EQ(left_out, 0);
  EXPECT_STREQ(out,
               "{\"TYP\":1,\"CMD\":6,\"DATA\":{\"FRAMES\":["
               "{\"DTC\":\"P0420\",\"VALUES\":{\"ENGRPM\":1726.25,\"COLTMP\":83,\"ENGLD\":50.2}},"
               "{\"DTC\":\"U0100\",\"VALUES\":{}}]}}");
}

// A value the ECU sent only part of is no value: "--", as live data shows it;
// whole values keep their halves (1.275 V is 1.28).
TEST(FreezeFrameReply, ShortValuesShownAsNotSent) {
  // 0xFF / 200 is 1.275, which binary floating point holds slightly too low, so plain two-decimal
  // formatting would give 1.27. 0xFFFF / 20 = 3276.75 is the largest value of its PID.
  freeze_frame frames[] = {make_frame(
      "P0420", {{0x0C, {0x00}}, {0x0C, {0x00, 0x0C}}, {0x14, {0xFF}}, {0x5E, {0xFF, 0xFF}}})};
  char out[512];
  int left_out = -1;
  ASSERT_TRUE(build_freeze_frame_reply(frames, 1, out, sizeof out, &left_out));
  cJSON* root = cJSON_Parse(out);
  ASSERT_NE(root, nullptr) << out;
  // The values are taken by position below, because PID 0x0C occurs twice and a lookup by name
  // would find just the first one.
  const cJSON* values = cJSON_GetObjectItem(
      cJSON_GetArrayItem(cJSON_GetObjectItem(cJSON_GetObjectItem(root, "DATA"), "FRAMES"), 0),
      "VALUES");
  ASSERT_EQ(cJSON_GetArraySize(values), 4) << out;
  EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetArrayItem(values, 0)), "--") << out;
  EXPECT_DOUBLE_EQ(cJSON_GetNumberValue(cJSON_GetArrayItem(values, 1)), 3.0) << out;
  EXPECT_DOUBLE_EQ(cJSON_GetNumberValue(cJSON_GetArrayItem(values, 2)), 1.28) << out;
  EXPECT_DOUBLE_EQ(cJSON_GetNumberValue(cJSON_GetArrayItem(values, 3)), 3276.75) << out;
  cJSON_Delete(root);
}

TEST(FreezeFrameReply, FramesThatDoNotFitAreLeftOutLastFirst) {
  freeze_frame frames[] = {make_frame("P0420", {{0x05, {0x7B}}}), make_frame("P0133", {{0x05, {0x7B}}})};
  const std::string one_frame =
      "{\"TYP\":1,\"CMD\":6,\"DATA\":{\"FRAMES\":[{\"DTC\":\"P0420\",\"VALUES\":{\"COLTMP\":83}}]}}";
  // Exactly one frame and the terminating zero fit, so an off-by-one in the size check would show.
  // The 8-byte buffer below cannot even hold a reply without frames, hence the false.
  std::vector<char> out(one_frame.size() + 1);
  int left_out = 0;
  ASSERT_TRUE(build_freeze_frame_reply(frames, 2, out.data(), out.size(), &left_out));
  EXPECT_EQ(left_out, 1);
  EXPECT_EQ(std::string(out.data()), one_frame);
  char tiny[8];
  EXPECT_FALSE(build_freeze_frame_reply(frames, 2, tiny, sizeof tiny, &left_out));
}

}  // namespace
