// The `show` refresh of config.json from the PIDs the ECU supports.
#include <QString>
#include <cmath>
#include <optional>

#include "common/config_keys.h"
#include "common/ecu_info_keys.h"
#include "panel/base/console_log.h"
#include "panel/base/json_file.h"
#include "panel/base/json_file_replace.h"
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

bool describes_identified_ecu(const json& ecu_info) {
  if (!ecu_info.is_object()) return false;
  const auto info = ecu_info.find(ecu_info_keys::ECU_INFO);
  if (info == ecu_info.end() || !info->is_object()) return false;
  const auto proto = info->find(ecu_info_keys::PROTO);
  if (proto == info->end() || !proto->is_string()) return false;
  const std::string name = proto->get<std::string>();
  // The agent's reset writes "UNKNOWN"; "N/A" is what it writes when nothing is known.
  return !name.empty() && name != "UNKNOWN" && name != "N/A";
}

bool update_show_values(const std::string& config_path, const std::string& ecu_path,
                        const std::string& output_path, bool* changed) {
  if (changed) *changed = false;
  auto config = read_json_file(config_path, "update_show_values");
  const auto ecu_info = read_json_file(ecu_path, "update_show_values");
  if (!config || !ecu_info) return false;
  if (!describes_identified_ecu(*ecu_info)) {
    // The agent's placeholders (the first five PIDs) say nothing of the
    // vehicle: the user's choice stays.
    log_line("[update_show_values] ecu_info.json describes no identified ECU; 'show' values kept");
    return false;
  }
  const json* live_pids = live_pids_of(*ecu_info);
  if (config->is_object() && config->contains("live_page") && (*config)["live_page"].is_object() &&
      (*config)["live_page"].contains("sensors") && (*config)["live_page"]["sensors"].is_array()) {
    json& sensors = (*config)["live_page"]["sensors"];
    const json before = sensors;
    std::vector<bool> supported;
    bool any_shown = false;
    for (json& sensor : sensors) {
      if (!sensor.is_object()) {
        supported.push_back(false);
        continue;
      }
      const std::optional<json> value = show_for(sensor, live_pids);
      if (!value) {
        log_line("[update_show_values] LIVE_PIDS value of a sensor is not an integer; nothing written");
        return false;
      }
      supported.push_back(*value == json(1));
      // A sensor the ECU does not answer would only show "--"; a supported
      // one keeps what the user chose.
      if (!supported.back()) sensor["show"] = 0;
      else if (!sensor.contains("show")) sensor["show"] = 0;
      const auto show = sensor.find("show");
      any_shown = any_shown || (show->is_number() && show->get<double>() == 1);
    }
    // A first vehicle, or one that answers none of the chosen sensors: show
    // every sensor it supports rather than an empty page.
    if (!any_shown)
      for (std::size_t i = 0; i < sensors.size(); ++i)
        if (supported[i]) sensors[i]["show"] = 1;
    if (changed) *changed = sensors != before;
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
