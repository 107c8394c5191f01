#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/obd/multi_pid.h"
#include "common/short_keys.h"

namespace {

struct SplitCase {
  const char* what;
  std::vector<uint8_t> payload;  // response SID first
  std::vector<uint8_t> requested;
  int answered;                  // -1: cannot be split
  std::vector<std::vector<uint8_t>> data;  // per requested PID; empty: not answered
};

class SplitMultiPid : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitMultiPid, GivesEachPidItsBytes) {
  const SplitCase& c = GetParam();
  std::vector<pid_data> out(c.requested.size());
  ASSERT_EQ(split_multi_pid_answer(c.payload.data(), c.payload.size(), c.requested.data(),
                                   static_cast<int>(c.requested.size()), out.data()),
            c.answered);
  if (c.answered < 0) return;
  for (size_t i = 0; i < c.requested.size(); ++i) {
    std::vector<uint8_t> got;
    if (out[i].answered) got.assign(c.payload.begin() + out[i].offset, c.payload.begin() + out[i].offset + out[i].len);
    EXPECT_EQ(got, c.data[i]) << "PID " << std::hex << int(c.requested[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    J1979, SplitMultiPid,
    ::testing::Values(
        SplitCase{"all_six",
                  {0x41, 0x0C, 0x1A, 0xF8, 0x0D, 0x28, 0x05, 0x7B, 0x04, 0x33, 0x10, 0x01, 0x02, 0x14, 0x5A, 0x80},
                  {0x0C, 0x0D, 0x05, 0x04, 0x10, 0x14},
                  6,
                  {{0x1A, 0xF8}, {0x28}, {0x7B}, {0x33}, {0x01, 0x02}, {0x5A, 0x80}}},
        SplitCase{"three_of_six",
                  {0x41, 0x0C, 0x1A, 0xF8, 0x05, 0x7B, 0x46, 0x3C},
                  {0x04, 0x05, 0x0C, 0x0D, 0x46, 0x2F},
                  3,
                  {{}, {0x7B}, {0x1A, 0xF8}, {}, {0x3C}, {}}},
        SplitCase{"another_order", {0x41, 0x0D, 0x28, 0x0C, 0x1A, 0xF8}, {0x0C, 0x0D}, 2, {{0x1A, 0xF8}, {0x28}}},
        SplitCase{"nothing_supported", {0x41}, {0x0C, 0x0D}, 0, {{}, {}}},
        SplitCase{"refusal", {0x7F, 0x01, 0x12}, {0x0C}, -1, {}},
        SplitCase{"pid_not_asked", {0x41, 0x0C, 0x1A, 0xF8, 0x0F, 0x41}, {0x0C, 0x0D}, -1, {}},
        SplitCase{"pid_twice", {0x41, 0x0D, 0x28, 0x0D, 0x29}, {0x0D, 0x0C}, -1, {}},
        SplitCase{"cut_short", {0x41, 0x0D, 0x28, 0x0C, 0x1A}, {0x0D, 0x0C}, -1, {}},
        SplitCase{"too_many_asked", {0x41}, {1, 2, 3, 4, 5, 6, 7}, -1, {}},
        // Fuel trims: one byte, or two with bank 3; the rest of the answer decides.
        SplitCase{"fuel_trim_bank_1", {0x41, 0x06, 0x80, 0x0D, 0x28}, {0x0D, 0x06}, 2, {{0x28}, {0x80}}},
        SplitCase{"fuel_trim_banks_1_and_3", {0x41, 0x06, 0x80, 0x81, 0x0D, 0x28}, {0x0D, 0x06}, 2,
                  {{0x28}, {0x80, 0x81}}},
        SplitCase{"fuel_trim_last", {0x41, 0x0D, 0x28, 0x07, 0x80, 0x7F}, {0x0D, 0x07}, 2, {{0x28}, {0x80, 0x7F}}},
        // 06 80 | 0D 0C | 05 7B, or 06 80 0D | 0C 05 7B: both read whole, so neither is taken.
        SplitCase{"fuel_trim_ambiguous", {0x41, 0x06, 0x80, 0x0D, 0x0C, 0x05, 0x7B}, {0x06, 0x0D, 0x0C, 0x05}, -2,
                  {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.what); });

TEST(J1979DataBytes, EveryCataloguePidHasItsLengthTheFuelTrimsOneOfTwo) {
  const uint8_t catalogue[pid_keys::COUNT] = {
      0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x22, 0x2F, 0x33, 0x42,
      0x46, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x23, 0x2C, 0x2D, 0x2E, 0x30,
      0x31, 0x3C, 0x3D, 0x3E, 0x3F, 0x44, 0x45, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,
      0x4E, 0x06, 0x07, 0x08, 0x09, 0x21, 0x32, 0x43, 0x5C, 0x5D, 0x5E, 0x61, 0x62, 0x63};
  for (uint8_t pid : catalogue) {
    const bool fuel_trim = pid >= 0x06 && pid <= 0x09;
    EXPECT_EQ(j1979_data_bytes(pid) == 0, fuel_trim) << std::hex << int(pid);
    EXPECT_TRUE(known_data_length(pid)) << std::hex << int(pid);
  }
  EXPECT_EQ(j1979_data_bytes(0x14), 2u);  // oxygen sensor voltage and its trim
  EXPECT_EQ(j1979_data_bytes(0x01), 0u);  // not a live value
}

}  // namespace
