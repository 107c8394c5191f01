#include "panel/pages/sensor_name_migration.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "common/config_keys.h"
#include "panel/base/json_file_replace.h"

namespace {

constexpr int CONFIG_INDENT = 4;

const char* new_name_of(const std::string& name) {
  for (const SensorRename& rename : SENSOR_RENAMES)
    if (name == rename.old_name) return rename.new_name;
  return nullptr;
}

}  // namespace

int rename_old_sensor_names(nlohmann::ordered_json& config) {
  if (!config.is_object()) return 0;
  int renamed = 0;
  for (auto& [key, engine] : config.items()) {
    if (key == config_keys::LIVE_PAGE || !engine.is_object()) continue;
    auto sensors = engine.find(config_keys::SENSORS);
    if (sensors == engine.end() || !sensors->is_array()) continue;
    for (auto& entry : *sensors) {
      if (!entry.is_object()) continue;
      auto name = entry.find(config_keys::NAME);
      if (name == entry.end() || !name->is_string()) continue;
      if (const char* new_name = new_name_of(name->get<std::string>())) {
        *name = new_name;
        ++renamed;
      }
    }
  }
  return renamed;
}

int migrate_sensor_names_file(const std::string& config_path) {
  std::ifstream in(config_path);
  if (!in) return -1;
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::ordered_json config = nlohmann::ordered_json::parse(text.str(), nullptr, false);
  if (config.is_discarded()) return -1;
  const int renamed = rename_old_sensor_names(config);
  if (renamed == 0) return 0;
  const std::string failure = replace_json_file(config_path, config, CONFIG_INDENT);
  if (!failure.empty()) {
    std::cout << "[DynamicSensorLoader] Renamed sensors not saved: " << failure << std::endl;
    return -1;
  }
  std::cout << "[DynamicSensorLoader] " << renamed << " sensors saved under their new names"
            << std::endl;
  return renamed;
}
