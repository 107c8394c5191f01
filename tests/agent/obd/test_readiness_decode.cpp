#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/obd/readiness_decode.h"

namespace {

constexpr monitor_state U = MONITOR_UNSUPPORTED;
constexpr monitor_state I = MONITOR_INCOMPLETE;
constexpr monitor_state C = MONITOR_COMPLETE;

readiness_status from_pid01(std::vector<uint8_t> abcd) {
  readiness_status s;
  clear_readiness(&s);
  EXPECT_TRUE(decode_pid01(abcd.data(), abcd.size(), &s));
  return s;
}

struct Pid01Case {
  const char* what;
  std::vector<uint8_t> abcd;
  bool mil;
  int codes;
  bool compression;
  std::vector<monitor_state> expected;  // in monitor_id order
};

class Pid01Layouts : public ::testing::TestWithParam<Pid01Case> {};

TEST_P(Pid01Layouts, DecodesLampCountAndEveryMonitor) {
  const Pid01Case& c = GetParam();
  readiness_status s = from_pid01(c.abcd);
  EXPECT_TRUE(s.answered);
  EXPECT_EQ(s.mil_on, c.mil);
  EXPECT_EQ(s.dtc_count, c.codes);
  EXPECT_EQ(s.compression, c.compression);
  ASSERT_EQ(c.expected.size(), static_cast<size_t>(MONITOR_COUNT));
  for (int m = 0; m < MONITOR_COUNT; ++m)
    EXPECT_EQ(s.since_clear[m], c.expected[m]) << monitor_key(static_cast<monitor_id>(m));
}

//                         MIS FUEL CCM CAT HCAT EVAP AIR ACRF O2S O2SH EGR HCCAT NOX BOOST EGS PM
INSTANTIATE_TEST_SUITE_P(
    J1979, Pid01Layouts,
    ::testing::Values(
        // Spark: catalyst, evap, oxygen sensor and heater supported, evap not complete.
        Pid01Case{"spark", {0x83, 0x07, 0x65, 0x04}, true, 3, false,
                  {C, C, C, C, U, I, U, U, C, C, U, U, U, U, U, U}},
        // Spark, byte B says misfire and components not complete; every byte-C monitor.
        Pid01Case{"spark_all", {0x00, 0x57, 0xFF, 0xAA}, false, 0, false,
                  {I, C, I, C, I, C, I, C, I, C, I, U, U, U, U, U}},
        // Compression ignition (byte B bit 3): the same byte-C bits are other monitors.
        Pid01Case{"compression", {0x01, 0x1F, 0xE9, 0x41}, false, 1, true,
                  {I, C, C, U, U, U, U, U, U, U, C, I, U, C, C, I}},
        // Compression ignition: the reserved bits 2 and 4 of bytes C and D carry nothing.
        Pid01Case{"compression_reserved", {0x00, 0x08, 0x16, 0x16}, false, 0, true,
                  {U, U, U, U, U, U, U, U, U, U, U, U, I, U, U, U}},
        // No monitor supported; "not complete" bits of unsupported monitors ignored.
        Pid01Case{"nothing", {0xFF, 0x70, 0x00, 0xFF}, true, 127, false,
                  {U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U}}),
    [](const ::testing::TestParamInfo<Pid01Case>& info) { return std::string(info.param.what); });

TEST(Pid01, ShortAnswerIsNotDecoded) {
  readiness_status s;
  clear_readiness(&s);
  const uint8_t three[] = {0x83, 0x07, 0x65};
  EXPECT_FALSE(decode_pid01(three, sizeof three, &s));
  EXPECT_FALSE(s.answered);
  EXPECT_EQ(s.since_clear[MON_MISFIRE], U);
}

TEST(Pid41, UsesTheLayoutOfPid01AndIgnoresByteA) {
  readiness_status s = from_pid01({0x00, 0x0F, 0xE9, 0x00});  // compression ignition
  const uint8_t cycle[] = {0xFF, 0x13, 0x01, 0x01};            // byte A reserved
  ASSERT_TRUE(decode_pid41(cycle, sizeof cycle, &s));
  EXPECT_TRUE(s.cycle_answered);
  EXPECT_EQ(s.this_cycle[MON_MISFIRE], I);
  EXPECT_EQ(s.this_cycle[MON_FUEL_SYSTEM], C);
  EXPECT_EQ(s.this_cycle[MON_COMPONENTS], U);  // not enabled this drive cycle
  EXPECT_EQ(s.this_cycle[MON_NMHC_CATALYST], I);
  EXPECT_EQ(s.this_cycle[MON_CATALYST], U);
  EXPECT_FALSE(s.mil_on);
}

TEST(Pid41, WithoutPid01TakesItsOwnByteBBit3) {
  readiness_status s;
  clear_readiness(&s);
  const uint8_t cycle[] = {0x00, 0x08, 0x40, 0x00};
  ASSERT_TRUE(decode_pid41(cycle, sizeof cycle, &s));
  EXPECT_TRUE(s.compression);
  EXPECT_EQ(s.this_cycle[MON_PM_FILTER], C);
  EXPECT_EQ(s.this_cycle[MON_OXYGEN_HEATER], U);
}

TEST(MergeReadiness, CompleteOnlyWhenEveryEcuSupportingItIsComplete) {
  readiness_status engine = from_pid01({0x02, 0x07, 0x65, 0x04});       // spark, EVAP incomplete
  readiness_status transmission = from_pid01({0x81, 0x44, 0x01, 0x00});  // CCM incomplete, CAT complete
  readiness_status vehicle;
  clear_readiness(&vehicle);
  merge_readiness(&vehicle, engine);
  merge_readiness(&vehicle, transmission);
  EXPECT_TRUE(vehicle.mil_on);  // the transmission's lamp request
  EXPECT_EQ(vehicle.dtc_count, 3);
  EXPECT_FALSE(vehicle.compression);
  EXPECT_EQ(vehicle.since_clear[MON_MISFIRE], C);     // the engine alone supports it
  EXPECT_EQ(vehicle.since_clear[MON_COMPONENTS], I);  // complete in the engine only
  EXPECT_EQ(vehicle.since_clear[MON_CATALYST], C);    // complete in both
  EXPECT_EQ(vehicle.since_clear[MON_EVAP_SYSTEM], I);
  EXPECT_EQ(vehicle.since_clear[MON_HEATED_CATALYST], U);
}

TEST(MergeReadiness, SilentEcuChangesNothingAndOrderDoesNotMatter) {
  readiness_status a = from_pid01({0x00, 0x03, 0x00, 0x00});
  readiness_status b = from_pid01({0x00, 0x32, 0x00, 0x00});  // fuel system incomplete
  readiness_status silent;
  clear_readiness(&silent);
  readiness_status ab, ba;
  clear_readiness(&ab);
  clear_readiness(&ba);
  merge_readiness(&ab, a);
  merge_readiness(&ab, silent);
  merge_readiness(&ab, b);
  merge_readiness(&ba, b);
  merge_readiness(&ba, a);
  for (int m = 0; m < MONITOR_COUNT; ++m) EXPECT_EQ(ab.since_clear[m], ba.since_clear[m]);
  EXPECT_EQ(ab.since_clear[MON_FUEL_SYSTEM], I);
  EXPECT_EQ(ab.since_clear[MON_MISFIRE], C);
}

TEST(MergeReadiness, DieselEngineWithSparkLayoutTransmission) {
  readiness_status engine = from_pid01({0x00, 0x0F, 0x40, 0x40});       // PM filter incomplete
  readiness_status transmission = from_pid01({0x00, 0x04, 0x00, 0x00});  // spark layout, CCM only
  readiness_status vehicle;
  clear_readiness(&vehicle);
  merge_readiness(&vehicle, transmission);
  merge_readiness(&vehicle, engine);
  EXPECT_TRUE(vehicle.compression);
  EXPECT_EQ(vehicle.since_clear[MON_PM_FILTER], I);
  EXPECT_EQ(vehicle.since_clear[MON_OXYGEN_HEATER], U);  // byte C bit 6 of a diesel
}

TEST(ReadinessReply, CompactTextWithTheLayoutsMonitorsAndCounters) {
  readiness_status vehicle;
  clear_readiness(&vehicle);
  readiness_status engine = from_pid01({0x81, 0x07, 0x01, 0x01});
  const uint8_t cycle[] = {0x00, 0x01, 0x00, 0x00};
  decode_pid41(cycle, sizeof cycle, &engine);
  merge_readiness(&vehicle, engine);
  readiness_counter counters[COUNTER_COUNT] = {};
  merge_counter(&counters[CNT_DIST_MIL], 12.0);
  merge_counter(&counters[CNT_DIST_MIL], 7.0);  // the largest stays
  merge_counter(&counters[CNT_TIME_CLEAR], 300.0);
  char out[2048];
  ASSERT_TRUE(build_readiness_reply(vehicle, 1, counters, out, sizeof out));
  EXPECT_STREQ(out,
               "{\"TYP\":1,\"CMD\":5,\"DATA\":{\"MIL\":1,\"DTCCNT\":1,\"IGN\":\"spark\",\"ECUCNT\":1,"
               "\"DRVCYC\":1,\"MON\":["
               "{\"ID\":\"MISFIRE\",\"CLR\":\"complete\",\"DRV\":\"complete\"},"
               "{\"ID\":\"FUEL\",\"CLR\":\"complete\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"CCM\",\"CLR\":\"complete\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"CAT\",\"CLR\":\"incomplete\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"HCAT\",\"CLR\":\"unsupported\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"EVAP\",\"CLR\":\"unsupported\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"AIR\",\"CLR\":\"unsupported\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"ACRF\",\"CLR\":\"unsupported\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"O2S\",\"CLR\":\"unsupported\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"O2SHTR\",\"CLR\":\"unsupported\",\"DRV\":\"unsupported\"},"
               "{\"ID\":\"EGR\",\"CLR\":\"unsupported\",\"DRV\":\"unsupported\"}],"
               "\"DISMIL\":12,\"DISCLR\":\"--\",\"TMIL\":\"--\",\"TCLR\":300}}");
}

TEST(ReadinessReply, TooSmallABufferGivesNoText) {
  readiness_status vehicle;
  clear_readiness(&vehicle);
  readiness_counter counters[COUNTER_COUNT] = {};
  char out[64] = "x";
  EXPECT_FALSE(build_readiness_reply(vehicle, 0, counters, out, sizeof out));
  EXPECT_STREQ(out, "");
}

}  // namespace
