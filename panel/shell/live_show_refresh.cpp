// The `show` refresh of config.json from the PIDs the ECU supports.
#include <QString>
#include <cmath>
#include <optional>

#include "common/config_keys.h"
#include "common/ecu_info_keys.h"
#include "panel/shell/console_log.h"
#include "panel/shell/json_file.h"
#include "panel/shell/json_file_replace.h"
#include "panel/shell/vehicle_info.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int kRefreshIndent = 4;

// An availability value as an integer: numbers (truncated), booleans and
// texts of an integer; anything else, and a number too large for an integer
// of the file, has none.
std::optional<json> as_integer(const json& value) {
  if (value.is_boolean()) return json(value.get<bool>() ? 1 : 0);
  if (value.is_number_integer()) return value;  // unsigned ones too, unchanged
  if (value.is_number_float()) {
    const double number = std::trunc(value.get<double>());
    if (std::fabs(number) < 9.0e18) return json(static_cast<long long>(number));
    return std::nullopt;
  }
  if (value.is_string()) {
    bool ok = false;
    const long long number = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) return json(number);
  }
  return std::nullopt;
}

const json* live_pids_of(const json& ecu_info) {
  if (!ecu_info.is_object()) return nullptr;
  const auto found = ecu_info.find(ecu_info_keys::LIVE_PIDS);
  return found != ecu_info.end() && found->is_object() ? &*found : nullptr;
}

// The new show of one sensor, or nothing when its LIVE_PIDS value is unusable.
std::optional<json> show_for(const json& sensor, const json* live_pids) {
  const auto name = sensor.find("name");
  if (!live_pids || name == sensor.end() || !name->is_string()) return json(0);
  const auto pid = live_pids->find(name->get<std::string>());
  if (pid == live_pids->end()) return json(0);
  return as_integer(*pid);
}

}  // namespace

std::optional<std::vector<json>> live_pid_values(const std::string& ecu_path) {
  const auto ecu_info = read_json_file(ecu_path, "LIVE_PIDS");
  if (!ecu_info) return std::nullopt;
  std::vector<json> values;
  if (const json* live_pids = live_pids_of(*ecu_info))
    for (const auto& [name, value] : live_pids->items()) values.push_back(value);
  return values;
}

bool update_show_values(const std::string& config_path, const std::string& ecu_path,
                        const std::string& output_path) {
  auto config = read_json_file(config_path, "update_show_values");
  const auto ecu_info = read_json_file(ecu_path, "update_show_values");
  if (!config || !ecu_info) return false;
  const json* live_pids = live_pids_of(*ecu_info);
  if (config->is_object() && config->contains("live_page") && (*config)["live_page"].is_object() &&
      (*config)["live_page"].contains("sensors") && (*config)["live_page"]["sensors"].is_array()) {
    for (json& sensor : (*config)["live_page"]["sensors"]) {
      if (!sensor.is_object()) continue;
      const std::optional<json> show = show_for(sensor, live_pids);
      if (!show) {
        log_line("[update_show_values] LIVE_PIDS value of a sensor is not an integer; nothing written");
        return false;
      }
      sensor["show"] = *show;
    }
  }
  const std::string target = output_path.empty() ? config_path : output_path;
  const std::string failure = replace_json_file(target, *config, kRefreshIndent);
  if (!failure.empty()) {
    log_line("[update_show_values] Cannot write " + target + ": " + failure);
    return false;
  }
  log_line("✅ Updated 'show' values saved.");
  return true;
}
