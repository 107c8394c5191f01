// Every catalogue entry against the service 01 definitions of SAE J1979:
// the PID's data bytes, its formula on sample bytes, its unit and its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "agent/obd/pid_catalogue.h"
#include "common/short_keys.h"

namespace {

using formula_fn = double (*)(double a, double b);

struct j1979_pid {
  const char* key;
  uint8_t pid;
  int data_bytes;  // bytes the value is made of
  formula_fn formula;
  const char* unit;
  double min;
  double max;
};

double word(double a, double b) { return a * 256 + b; }
double signed_word(double a, double b) {
  double w = word(a, b);
  return w >= 32768 ? w - 65536 : w;
}

// The formulas as J1979 writes them, A and B the first two data bytes.
const j1979_pid kJ1979[] = {
    {"ENGLD", 0x04, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"COLTMP", 0x05, 1, [](double a, double) { return a - 40; }, "degC", -40, 215},
    {"FULPRS", 0x0A, 1, [](double a, double) { return 3 * a; }, "kPa", 0, 765},
    {"INTPRS", 0x0B, 1, [](double a, double) { return a; }, "kPa", 0, 255},
    {"ENGRPM", 0x0C, 2, [](double a, double b) { return word(a, b) / 4; }, "rpm", 0, 16383.75},
    {"SPD", 0x0D, 1, [](double a, double) { return a; }, "km/h", 0, 255},
    {"TMADV", 0x0E, 1, [](double a, double) { return a / 2 - 64; }, "deg", -64, 63.5},
    {"INTTMP", 0x0F, 1, [](double a, double) { return a - 40; }, "degC", -40, 215},
    {"MSFLRT", 0x10, 2, [](double a, double b) { return word(a, b) / 100; }, "g/s", 0, 655.35},
    {"THRTPS", 0x11, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"FULRPRS", 0x22, 2, [](double a, double b) { return 0.079 * word(a, b); }, "kPa", 0, 5177.265},
    {"FLLVL", 0x2F, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"THRPSB", 0x33, 1, [](double a, double) { return a; }, "kPa", 0, 255},  // barometric pressure
    {"CNTMDVOL", 0x42, 2, [](double a, double b) { return word(a, b) / 1000; }, "V", 0, 65.535},
    {"AMBTMP", 0x46, 1, [](double a, double) { return a - 40; }, "degC", -40, 215},
    {"O2S1", 0x14, 1, [](double a, double) { return a / 200; }, "V", 0, 1.275},
    {"O2S2", 0x15, 1, [](double a, double) { return a / 200; }, "V", 0, 1.275},
    {"O2S3", 0x16, 1, [](double a, double) { return a / 200; }, "V", 0, 1.275},
    {"O2S4", 0x17, 1, [](double a, double) { return a / 200; }, "V", 0, 1.275},
    {"O2S5", 0x18, 1, [](double a, double) { return a / 200; }, "V", 0, 1.275},
    {"O2S6", 0x19, 1, [](double a, double) { return a / 200; }, "V", 0, 1.275},
    {"O2S7", 0x1A, 1, [](double a, double) { return a / 200; }, "V", 0, 1.275},
    {"O2S8", 0x1B, 1, [](double a, double) { return a / 200; }, "V", 0, 1.275},
    {"FRLDSL", 0x23, 2, [](double a, double b) { return 10 * word(a, b); }, "kPa", 0, 655350},
    {"CMDEGR", 0x2C, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"EGRE", 0x2D, 1, [](double a, double) { return (a - 128) * 100 / 128; }, "%", -100, 99.21875},
    {"EVAPPRG", 0x2E, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"WRMUPC", 0x30, 1, [](double a, double) { return a; }, "count", 0, 255},
    {"DISCLR", 0x31, 2, [](double a, double b) { return word(a, b); }, "km", 0, 65535},
    {"CTB1S1", 0x3C, 2, [](double a, double b) { return word(a, b) / 10 - 40; }, "degC", -40, 6513.5},
    {"CTB2S1", 0x3D, 2, [](double a, double b) { return word(a, b) / 10 - 40; }, "degC", -40, 6513.5},
    {"CTB1S2", 0x3E, 2, [](double a, double b) { return word(a, b) / 10 - 40; }, "degC", -40, 6513.5},
    {"CTB2S2", 0x3F, 2, [](double a, double b) { return word(a, b) / 10 - 40; }, "degC", -40, 6513.5},
    {"LMBRAT", 0x44, 2, [](double a, double b) { return word(a, b) * 2 / 65536; }, "ratio", 0, 1.999969482421875},
    {"RELTHR", 0x45, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"THRPSB2", 0x47, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"THRPSC", 0x48, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"THRPSD", 0x49, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"THRPSE", 0x4A, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"THRPSF", 0x4B, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"CMDTHR", 0x4C, 1, [](double a, double) { return a * 100 / 255; }, "%", 0, 100},
    {"TMIL", 0x4D, 2, [](double a, double b) { return word(a, b); }, "min", 0, 65535},
    {"TCLR", 0x4E, 2, [](double a, double b) { return word(a, b); }, "min", 0, 65535},
    {"STFT1", 0x06, 1, [](double a, double) { return (a - 128) * 100 / 128; }, "%", -100, 99.21875},
    {"LTFT1", 0x07, 1, [](double a, double) { return (a - 128) * 100 / 128; }, "%", -100, 99.21875},
    {"STFT2", 0x08, 1, [](double a, double) { return (a - 128) * 100 / 128; }, "%", -100, 99.21875},
    {"LTFT2", 0x09, 1, [](double a, double) { return (a - 128) * 100 / 128; }, "%", -100, 99.21875},
    {"DISMIL", 0x21, 2, [](double a, double b) { return word(a, b); }, "km", 0, 65535},
    {"EVPPRS", 0x32, 2, [](double a, double b) { return signed_word(a, b) / 4; }, "Pa", -8192, 8191.75},
    {"ABSLOD", 0x43, 2, [](double a, double b) { return word(a, b) * 100 / 255; }, "%", 0, 25700},
    {"OILTEMP", 0x5C, 1, [](double a, double) { return a - 40; }, "degC", -40, 215},
    {"INJTIM", 0x5D, 2, [](double a, double b) { return word(a, b) / 128 - 210; }, "deg", -210, 301.9921875},
    {"FULRAT", 0x5E, 2, [](double a, double b) { return word(a, b) / 20; }, "L/h", 0, 3276.75},
    {"DDTORQ", 0x61, 1, [](double a, double) { return a - 125; }, "%", -125, 130},
    {"ACTTORQ", 0x62, 1, [](double a, double) { return a - 125; }, "%", -125, 130},
    {"REFTORQ", 0x63, 2, [](double a, double b) { return word(a, b); }, "Nm", 0, 65535},
};

static_assert(sizeof kJ1979 / sizeof kJ1979[0] == pid_keys::COUNT, "one row per catalogue entry");

// Data bytes A and B; the first and last are the ends of the range.
const uint8_t kSamples[][2] = {{0x00, 0x00}, {0x00, 0x01}, {0x01, 0x00}, {0x1A, 0xF8},
                               {0x7F, 0xFF}, {0x80, 0x00}, {0xC8, 0x37}, {0xFF, 0xFF}};

void PrintTo(const j1979_pid& p, std::ostream* os) { *os << p.key; }

class J1979Catalogue : public ::testing::TestWithParam<j1979_pid> {};

TEST_P(J1979Catalogue, EntryMatchesTheDefinition) {
  const j1979_pid& want = GetParam();
  const int index = pid_keys::index_of(want.key);
  ASSERT_GE(index, 0) << want.key;
  const pid_info& have = pids[index];
  EXPECT_EQ(have.pid_number, want.pid);
  EXPECT_EQ(have.data_bits, want.data_bytes * 8);
  EXPECT_STREQ(have.unit_text, want.unit);
  EXPECT_FLOAT_EQ(have.min_value, static_cast<float>(want.min));
  EXPECT_FLOAT_EQ(have.max_value, static_cast<float>(want.max));
}

TEST_P(J1979Catalogue, ConvertsSampleBytesByTheFormula) {
  const j1979_pid& want = GetParam();
  for (const auto& sample : kSamples) {
    const uint8_t a = sample[0], b = sample[1];
    // A one-byte PID's reply carries byte B only as fill (or, for the
    // oxygen sensors, as the trim that the catalogue does not read).
    const std::vector<uint8_t> reply = {static_cast<uint8_t>(2 + want.data_bytes), 0x41, want.pid,
                                        a, b};
    double expected = std::clamp(want.formula(a, b), want.min, want.max);
    float got = calculate_physical_value(want.pid, reply.data(), reply.size());
    EXPECT_NEAR(got, expected, 1e-5 * std::max(1.0, std::fabs(expected)))
        << want.key << " with A=" << int(a) << " B=" << int(b);
  }
}

TEST_P(J1979Catalogue, RangeEndsAreReached) {
  const j1979_pid& want = GetParam();
  // The raw value that gives the smallest and the largest result.
  uint8_t low[2] = {0x00, 0x00}, high[2] = {0xFF, 0xFF};
  if (std::string(want.key) == "EVPPRS") {
    low[0] = 0x80;
    high[0] = 0x7F;
  }
  for (const auto& [bytes, end] : {std::pair{low, want.min}, std::pair{high, want.max}}) {
    const uint8_t reply[] = {0x04, 0x41, want.pid, bytes[0], bytes[1]};
    EXPECT_NEAR(calculate_physical_value(want.pid, reply, sizeof reply), end,
                1e-5 * std::max(1.0, std::fabs(end)))
        << want.key;
  }
}

// The formula's value to two decimals, halves away from zero, as the
// decimal the rational formula gives (1.275 is shown 1.28).
std::string two_decimals(double exact) {
  const double hundredths = std::floor(std::fabs(exact) * 100 + 0.5 + 1e-6);
  char text[64];
  snprintf(text, sizeof text, "%s%.0f.%02.0f", exact < 0 && hundredths > 0 ? "-" : "",
           std::floor(hundredths / 100), std::fmod(hundredths, 100));
  return text;
}

// What the panel is shown, for the raw values at and around the ends and
// the middle: the formula's value, never a catalogue limit in its place.
TEST_P(J1979Catalogue, ShowsWhatTheFormulaGivesForEveryRawValue) {
  const j1979_pid& want = GetParam();
  const std::vector<std::pair<uint8_t, uint8_t>> one_byte = {
      {0x00, 0x00}, {0x01, 0x00}, {0x7F, 0x00}, {0x80, 0x00}, {0xFE, 0x00}, {0xFF, 0x00}};
  const std::vector<std::pair<uint8_t, uint8_t>> two_bytes = {
      {0x00, 0x00}, {0x00, 0x01}, {0x00, 0xFF}, {0x7F, 0xFF}, {0x80, 0x00},
      {0xFA, 0xFF}, {0xFB, 0x00}, {0xFF, 0x00}, {0xFF, 0xFE}, {0xFF, 0xFF}};
  for (const auto& [a, b] : want.data_bytes == 1 ? one_byte : two_bytes) {
    const uint8_t reply[] = {static_cast<uint8_t>(2 + want.data_bytes), 0x41, want.pid, a, b};
    char shown[48];
    ASSERT_TRUE(format_physical_value(
        calculate_physical_value(want.pid, reply, 3 + want.data_bytes), shown, sizeof shown));
    EXPECT_EQ(shown, two_decimals(want.formula(a, b)))
        << want.key << " with A=" << int(a) << " B=" << int(b);
  }
}

INSTANTIATE_TEST_SUITE_P(Service01, J1979Catalogue, ::testing::ValuesIn(kJ1979),
                         [](const ::testing::TestParamInfo<j1979_pid>& info) {
                           return std::string(info.param.key);
                         });

TEST(J1979Catalogue, BarometricPressureIsPid33InKilopascal) {
  const uint8_t reply[] = {0x03, 0x41, 0x33, 0x65};  // 101 kPa, sea level
  EXPECT_EQ(get_pid_from_name("THRPSB"), 0x33);
  EXPECT_FLOAT_EQ(calculate_physical_value(0x33, reply, sizeof reply), 101.0f);
  EXPECT_STREQ(pids[pid_keys::index_of("THRPSB")].quantity, "barometric_pressure");
}

}  // namespace
