#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "agent/obd/pid_catalogue.h"
#include "common/short_keys.h"

namespace {

struct conversion_case {
  const char* what;
  const char* key;
  std::vector<uint8_t> reply;  // length byte, 0x41, PID, A, B
  float expected;
};

const conversion_case kConversions[] = {
    {"rpm from two bytes", "ENGRPM", {0x04, 0x41, 0x0C, 0x1A, 0xF8}, 1726.0f},
    {"coolant mid range", "COLTMP", {0x03, 0x41, 0x05, 0x7B}, 83.0f},
    {"coolant offset at zero", "COLTMP", {0x03, 0x41, 0x05, 0x00}, -40.0f},
    {"trim centre", "STFT1", {0x03, 0x41, 0x06, 0x80}, 0.0f},
    {"trim bottom", "STFT1", {0x03, 0x41, 0x06, 0x00}, -100.0f},
    {"trim top is the formula's", "STFT1", {0x03, 0x41, 0x06, 0xFF}, 99.21875f},
    {"8-bit value ignores byte B", "O2S1", {0x04, 0x41, 0x14, 0x5A, 0x80}, 0.45f},
    {"fuel rate", "FULRAT", {0x04, 0x41, 0x5E, 0x01, 0xF4}, 25.0f},
    {"full load is 100 %", "ENGLD", {0x03, 0x41, 0x04, 0xFF}, 100.0f},
    {"injection timing offset", "INJTIM",
     {0x04, 0x41, 0x5D, 0x00, 0x00}, -210.0f},
    {"injection timing top", "INJTIM", {0x04, 0x41, 0x5D, 0xFF, 0xFF}, 301.9921875f},
    {"absolute load top", "ABSLOD", {0x04, 0x41, 0x43, 0xFF, 0xFF}, 25700.0f},
    {"torque bottom", "DDTORQ", {0x03, 0x41, 0x61, 0x00}, -125.0f},
    {"torque top", "DDTORQ", {0x03, 0x41, 0x61, 0xFF}, 130.0f},
    {"evap pressure zero", "EVPPRS", {0x04, 0x41, 0x32, 0x00, 0x00}, 0.0f},
    {"evap pressure one pascal", "EVPPRS", {0x04, 0x41, 0x32, 0x00, 0x04}, 1.0f},
    {"evap pressure most positive", "EVPPRS", {0x04, 0x41, 0x32, 0x7F, 0xFF}, 8191.75f},
    {"evap pressure most negative", "EVPPRS", {0x04, 0x41, 0x32, 0x80, 0x00}, -8192.0f},
    {"evap pressure minus a quarter", "EVPPRS", {0x04, 0x41, 0x32, 0xFF, 0xFF}, -0.25f},
    {"reply of length 3", "COLTMP", {0x02, 0x41, 0x05}, 0.0f},
    {"16-bit PID with only byte A", "ENGRPM", {0x03, 0x41, 0x0C, 0x1A}, 0.0f},
};

void PrintTo(const conversion_case& c, std::ostream* os) { *os << c.key << ": " << c.what; }

class Conversion : public ::testing::TestWithParam<conversion_case> {};

TEST_P(Conversion, GivesPhysicalValue) {
  const conversion_case& c = GetParam();
  int pid = get_pid_from_name(c.key);
  ASSERT_NE(pid, 0) << c.key;
  EXPECT_FLOAT_EQ(calculate_physical_value(pid, c.reply.data(), c.reply.size()), c.expected)
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(kConversions));

TEST(Conversion, UnknownPidGivesZero) {
  const uint8_t reply[] = {0x04, 0x41, 0x01, 0x12, 0x34};
  EXPECT_EQ(calculate_physical_value(0x01, reply, sizeof reply), 0.0f);
}

TEST(Conversion, OnlyLowByteOfPidCounts) {
  const uint8_t reply[] = {0x03, 0x41, 0x05, 0x7B};
  EXPECT_FLOAT_EQ(calculate_physical_value(0x105, reply, sizeof reply), 83.0f);
}

TEST(Conversion, NullReplyGivesZero) {
  EXPECT_EQ(calculate_physical_value(0x05, nullptr, 8), 0.0f);
}

TEST(Catalogue, FiftySixEntriesWithUniqueKeysAndNumbers) {
  ASSERT_EQ(num_pids, 56);
  std::set<int> numbers;
  std::set<std::string> keys;
  for (int i = 0; i < num_pids; ++i) {
    numbers.insert(pids[i].pid_number);
    keys.insert(short_keys[i]);
    EXPECT_TRUE(pids[i].data_bits == 8 || pids[i].data_bits == 16) << short_keys[i];
    EXPECT_LT(pids[i].min_value, pids[i].max_value) << short_keys[i];
  }
  EXPECT_EQ(numbers.size(), 56u);
  EXPECT_EQ(keys.size(), 56u);
}

TEST(Catalogue, ShortKeysFollowTheSharedOrder) {
  for (int i = 0; i < num_pids; ++i) EXPECT_STREQ(short_keys[i], pid_keys::KEYS[i]) << i;
  EXPECT_STREQ(short_keys[0], "ENGLD");
  EXPECT_STREQ(short_keys[55], "REFTORQ");
}

TEST(Catalogue, RowsMatchTheirKeys) {
  struct row {
    int index;
    uint8_t pid;
    const char* quantity;
  };
  const row rows[] = {{0, 0x04, "engine_load"}, {4, 0x0C, "engine_rpm"},
                      {15, 0x14, "oxygen_sensor1"}, {43, 0x06, "stft_bank1"},
                      {48, 0x32, "evap_pressure"}, {55, 0x63, "reference_engine_torque"}};
  for (const row& r : rows) {
    EXPECT_EQ(pids[r.index].pid_number, r.pid) << r.index;
    EXPECT_STREQ(pids[r.index].quantity, r.quantity) << r.index;
  }
}

TEST(NameLookup, EveryKeyGivesItsOwnPid) {
  for (int i = 0; i < num_pids; ++i)
    EXPECT_EQ(get_pid_from_name(short_keys[i]), pids[i].pid_number) << short_keys[i];
}

TEST(NameLookup, OnlyTheExactKeyMatches) {
  EXPECT_EQ(get_pid_from_name("ENGRPM"), 12);
  const char* misses[] = {"engrpm", "ENGRPM ", " ENGRPM", "ENGRP", "", "UNKNOWN"};
  for (const char* m : misses) EXPECT_EQ(get_pid_from_name(m), 0) << '"' << m << '"';
  EXPECT_EQ(get_pid_from_name(nullptr), 0);
}

}  // namespace
