// Vehicle information page (page_5) and the file-driven refreshes that keep
// the live-sensor choices in line with the PIDs the ECU supports.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/paths.h"

class MqttPublisher;
struct Ui_Form;

// Writes one ECU_INFO object onto the page, then the software version of
// version.json. A value that is not an object writes no ECU value.
void fillinfo(Ui_Form* ui, const nlohmann::ordered_json& info);

// Fills the page from ecu_info.json. A missing or unreadable file leaves the
// values as they are ("NA" until the first fill) after one log line.
void loadinfo(Ui_Form* ui, const std::string& ecu_info_path = paths::ECU_INFO_JSON);

// Sets `show` of every live_page sensor from LIVE_PIDS (0 for a name not
// there) and rewrites the configuration (4-space layout) to `output_path`, or
// to `config_path` when it is empty. False, with nothing written, when a file
// cannot be read or a LIVE_PIDS value is not an integer.
bool update_show_values(const std::string& config_path, const std::string& ecu_path,
                        const std::string& output_path = std::string());

// LIVE_PIDS values in file order, or nothing when ecu_info.json is unreadable.
std::optional<std::vector<nlohmann::ordered_json>> live_pid_values(const std::string& ecu_path);

// The start-up fill, run once before any agent message is handled.
void onbootup(Ui_Form* ui);

// Slot of the settings page's Reload button; sends nothing.
void onReload(Ui_Form* ui, MqttPublisher* mqtt_thread);
