#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "agent/obd/live_data.h"

namespace {

void set_list(const std::vector<std::pair<uint8_t, const char*>>& entries) {
  g_supported_pid_count = 0;
  for (const auto& [pid, name] : entries) {
    live_request& e = supported_pids[g_supported_pid_count++];
    e.pid_number = pid;
    snprintf(e.sensor_name, sizeof e.sensor_name, "%s", name);
  }
}

TEST(LiveReply, AnsweredAndSilentSensors) {
  set_list({{0x0C, "ENGRPM"}, {0x0D, "SPD"}});
  float values[] = {1726.0f, 0.0f};
  bool answered[] = {true, false};
  build_live_reply(values, answered);
  EXPECT_STREQ(json_output,
               "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n"
               "    \"ENGRPM\": 1726.00,\n"
               "    \"SPD\": \"--\"\n"
               "  }\n}");
}

TEST(LiveReply, SingleSensorHasNoComma) {
  set_list({{0x05, "COLTMP"}});
  float values[] = {-40.0f};
  bool answered[] = {true};
  build_live_reply(values, answered);
  EXPECT_STREQ(json_output,
               "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n    \"COLTMP\": -40.00\n  }\n}");
}

TEST(LiveReply, EmptyListKeepsTheLayout) {
  set_list({});
  build_live_reply(nullptr, nullptr);
  EXPECT_STREQ(json_output, "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n  }\n}");
}

TEST(LiveReply, TwoDecimalsRounded) {
  set_list({{0x14, "O2S1"}, {0x04, "ENGLD"}});
  float values[] = {0.45f, 100.0f * 77 / 255};
  bool answered[] = {true, true};
  build_live_reply(values, answered);
  EXPECT_NE(std::string(json_output).find("    \"O2S1\": 0.45,\n    \"ENGLD\": 30.20\n"),
            std::string::npos)
      << json_output;
}

// The widest list: every slot with the widest short keys and values; the
// text stays whole and parses.
TEST(LiveReply, EightySevenSensorsFitAndParse) {
  std::vector<std::pair<uint8_t, const char*>> entries(MAX_LIVE_SENSORS, {0x42, "CNTMDVOL"});
  set_list(entries);
  std::vector<float> values(MAX_LIVE_SENSORS, -655350.0f);
  bool answered[MAX_LIVE_SENSORS];
  for (bool& a : answered) a = true;
  build_live_reply(values.data(), answered);
  cJSON* parsed = cJSON_Parse(json_output);
  ASSERT_NE(parsed, nullptr) << json_output;
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(parsed, "DATA")), MAX_LIVE_SENSORS);
  cJSON_Delete(parsed);
  size_t lines = 0;
  for (const char* p = json_output; *p != '\0'; ++p) lines += *p == '\n';
  EXPECT_EQ(lines, 4u + MAX_LIVE_SENSORS + 1u);
}

}  // namespace
