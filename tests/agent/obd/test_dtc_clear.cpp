#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/config.h"
#include "agent/obd/dtc_clear.h"
#include "fake_ecu.h"

namespace {

const EcuAnswer CLEARED{{0x44}};
const EcuAnswer BUSY{{0x7F, 0x04, 0x78}};
const EcuAnswer TOO_SHORT{{0x44}, false, 2};  // "01 44" without fill: no usable answer

struct ClearCase {
  const char* name;
  std::vector<EcuAnswer> answers;  // the last one repeats
  int result;
  size_t requests;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class ClearDtc : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearDtc, AsksAgainOnlyWhileBusyOrSilent) {
  const ClearCase& c = GetParam();
  size_t asked = 0;
  FakeEcu ecu([&](int, const std::vector<uint8_t>&) {
    return c.answers[std::min(asked++, c.answers.size() - 1)];
  });
  EXPECT_EQ(handle_clear_dtc_command(1), c.result);
  std::vector<SeenRequest> seen = ecu.requests();
  ASSERT_EQ(seen.size(), c.requests);
  for (const SeenRequest& r : seen) {
    EXPECT_EQ(r.mode, 1);
    ASSERT_EQ(r.data.size(), 8u);
    EXPECT_EQ(r.data[0], 0x01);
    EXPECT_EQ(r.data[1], 0x04);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ClearDtc,
    testing::Values(ClearCase{"Confirmed", {CLEARED}, 1, 1},
                    ClearCase{"BusyTwiceThenConfirmed", {BUSY, BUSY, CLEARED}, 1, 3},
                    ClearCase{"BusySixTimes", {BUSY}, 0, 6},
                    ClearCase{"BusyFiveTimesThenConfirmed", {BUSY, BUSY, BUSY, BUSY, BUSY, CLEARED}, 1, 6},
                    ClearCase{"OtherNegativeCode", {EcuAnswer{{0x7F, 0x04, 0x22}}}, 0, 1},
                    ClearCase{"UnexpectedAnswer", {EcuAnswer{{0x41, 0x00}}}, 0, 1},
                    ClearCase{"NoUsableAnswerSixTimes", {TOO_SHORT}, 0, 6},
                    ClearCase{"NoUsableAnswerThenConfirmed", {TOO_SHORT, TOO_SHORT, CLEARED}, 1, 3}),
    [](const testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

TEST(ClearDtcFill, RequestCarriesTheFillByte) {
  g_can_padding = 0xAA;
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return CLEARED; });
  EXPECT_EQ(handle_clear_dtc_command(2), 1);
  std::vector<SeenRequest> seen = ecu.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].mode, 2);
  EXPECT_EQ(seen[0].data, (std::vector<uint8_t>{0x01, 0x04, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  g_can_padding = 0;
}

}  // namespace
