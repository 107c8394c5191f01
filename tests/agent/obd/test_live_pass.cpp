#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "agent/ground/config.h"
#include "agent/obd/live_data.h"
#include "fake_ecu.h"

namespace {

void configure_sensors(std::initializer_list<const char*> names) {
  g_live_sensor_count = 0;
  for (const char* name : names)
    snprintf(g_live_sensor_names[g_live_sensor_count++], CONFIG_NAME_SIZE, "%s", name);
}

TEST(LivePass, AnsweredAndSilentSensor) {
  configure_sensors({"ENGRPM", "engine_rpm", "SPD"});
  ASSERT_EQ(get_pid_list(), 1);
  ASSERT_EQ(g_supported_pid_count, 2);
  FakeEcu ecu([](int, const std::vector<uint8_t>& request) {
    return request[2] == 0x0C ? EcuAnswer{{0x41, 0x0C, 0x1A, 0xF8}, false, 5} : silence();
  });
  ASSERT_NE(handle_live_mode(1), nullptr);
  EXPECT_STREQ(json_output,
               "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n"
               "    \"ENGRPM\": 1726.00,\n"
               "    \"SPD\": \"--\"\n"
               "  }\n}");
  EXPECT_EQ(ecu.requests().size(), 2u);
}

TEST(LivePass, SensorConfiguredTwiceIsReadTwice) {
  configure_sensors({"COLTMP", "COLTMP"});
  get_pid_list();
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x41, 0x05, 0x00}}; });
  ASSERT_NE(handle_live_mode(1), nullptr);
  EXPECT_STREQ(json_output,
               "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n"
               "    \"COLTMP\": -40.00,\n    \"COLTMP\": -40.00\n  }\n}");
}

TEST(LivePass, NoSensorAnsweringGivesNoText) {
  configure_sensors({"ENGRPM"});
  get_pid_list();
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x7F, 0x01, 0x12}}; });
  EXPECT_EQ(handle_live_mode(1), nullptr);
  EXPECT_STREQ(json_output, "");
}

TEST(LivePass, NoValidSensorGivesNoText) {
  configure_sensors({"engine_rpm", ""});
  get_pid_list();
  EXPECT_EQ(g_supported_pid_count, 0);
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x41, 0x0C, 0x00, 0x00}}; });
  EXPECT_EQ(handle_live_mode(1), nullptr);
  EXPECT_TRUE(ecu.requests().empty());
}

TEST(LivePass, ListStopsAtEightySeven) {
  g_live_sensor_count = MAX_LIVE_SENSORS;
  for (int i = 0; i < MAX_LIVE_SENSORS; ++i)
    snprintf(g_live_sensor_names[i], CONFIG_NAME_SIZE, "%s", "SPD");
  get_pid_list();
  EXPECT_EQ(g_supported_pid_count, MAX_LIVE_SENSORS);
}

}  // namespace
