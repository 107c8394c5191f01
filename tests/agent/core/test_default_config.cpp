// The factory copy of config.json that the agent restores when loading fails.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "agent/ground/config.h"
#include "agent/obd/pid_catalogue.h"
#include "common/config_keys.h"
#include "common/short_keys.h"

namespace {

const std::string kPath = std::string(OBD_SOURCE_DIR) + "/packaging/default_config.json";

std::unique_ptr<cJSON, decltype(&cJSON_Delete)> read_factory_copy() {
  std::ifstream in(kPath);
  std::ostringstream text;
  text << in.rdbuf();
  return {cJSON_Parse(text.str().c_str()), &cJSON_Delete};
}

TEST(FactoryConfig, LoadsWithAUsableBitrate) {
  g_can_bitrate = 0;
  ASSERT_EQ(parse_config_json(kPath.c_str()), 1);
  EXPECT_EQ(g_can_bitrate, 500000);
  EXPECT_GT(g_live_sensor_count, 0);
  EXPECT_EQ(g_dtc_count, 3);
}

TEST(FactoryConfig, ListsEveryCatalogueSensorInOrder) {
  auto root = read_factory_copy();
  ASSERT_TRUE(root);
  const cJSON* sensors = cJSON_GetObjectItemCaseSensitive(
      cJSON_GetObjectItemCaseSensitive(root.get(), config_keys::LIVE_PAGE), config_keys::SENSORS);
  ASSERT_EQ(cJSON_GetArraySize(sensors), pid_keys::COUNT);
  int i = 0;
  const cJSON* sensor = nullptr;
  cJSON_ArrayForEach(sensor, sensors) {
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(sensor, config_keys::NAME)),
                 pid_keys::KEYS[i]);
    EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItemCaseSensitive(sensor, config_keys::FNAME)));
    EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItemCaseSensitive(sensor, config_keys::UNIT)));
    const cJSON* show = cJSON_GetObjectItemCaseSensitive(sensor, config_keys::SHOW);
    EXPECT_TRUE(cJSON_IsNumber(show) && (show->valueint == 0 || show->valueint == 1)) << i;
    ++i;
  }
}

// The live page shows each sensor's value with the unit written here.
TEST(FactoryConfig, UnitsAreThoseOfTheCatalogue) {
  auto root = read_factory_copy();
  ASSERT_TRUE(root);
  const cJSON* sensors = cJSON_GetObjectItemCaseSensitive(
      cJSON_GetObjectItemCaseSensitive(root.get(), config_keys::LIVE_PAGE), config_keys::SENSORS);
  ASSERT_EQ(cJSON_GetArraySize(sensors), num_pids);
  for (int i = 0; i < num_pids; ++i) {
    const cJSON* sensor = cJSON_GetArrayItem(sensors, i);
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(sensor, config_keys::UNIT)),
                 pids[i].unit_text)
        << short_keys[i];
  }
}

TEST(FactoryConfig, HasAHomeSensorListPerEngineType) {
  auto root = read_factory_copy();
  ASSERT_TRUE(root);
  const char* engine = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(
      cJSON_GetObjectItemCaseSensitive(root.get(), config_keys::CAN_PORT),
      config_keys::ENGINE_TYPE));
  ASSERT_NE(engine, nullptr);
  EXPECT_STREQ(engine, config_keys::ENGINE_MAHINDRA);
  for (const char* type : {config_keys::ENGINE_MAHINDRA, config_keys::ENGINE_MARUTI,
                           config_keys::ENGINE_JEEP}) {
    const cJSON* sensors = cJSON_GetObjectItemCaseSensitive(
        cJSON_GetObjectItemCaseSensitive(root.get(), type), config_keys::SENSORS);
    ASSERT_TRUE(cJSON_IsArray(sensors)) << type;
    // Entry i drives relay output i: the bank has twelve.
    EXPECT_GT(cJSON_GetArraySize(sensors), 0) << type;
    EXPECT_LE(cJSON_GetArraySize(sensors), 12) << type;
  }
}

}  // namespace
