// Vehicle information page (page_5) and the file-driven refreshes that keep
// the live-sensor choices in line with the PIDs the ECU supports.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/paths.h"

class MqttPublisher;
class MainForm;

// Writes one ECU_INFO object onto the page, then the software version of
// version.json. A value that is not an object writes no ECU value.
void fillinfo(MainForm* ui, const nlohmann::ordered_json& info);

// Fills the page from ecu_info.json. A missing or unreadable file leaves the
// values as they are ("NA" until the first fill) after one log line.
void loadinfo(MainForm* ui, const std::string& ecu_info_path = paths::ECU_INFO_JSON);

// ecu_info.json describes an identified ECU (its PROTO names a protocol),
// not the agent's reset placeholders.
bool describes_identified_ecu(const nlohmann::ordered_json& ecu_info);

// Brings the `show` of the live_page sensors in line with an identified ECU:
// a sensor whose PID it does not answer (LIVE_PIDS 0, or not there) gets 0, a
// supported one keeps the user's choice; when that leaves none shown, every
// supported one gets 1. Rewrites the configuration (4-space layout) to
// `output_path`, or to `config_path` when it is empty. False, with nothing
// written, when a file cannot be read, describes no identified ECU, or holds
// a LIVE_PIDS value that is not an integer.
// `changed`, when given, tells whether a `show` value changed.
bool update_show_values(const std::string& config_path, const std::string& ecu_path,
                        const std::string& output_path = std::string(),
                        bool* changed = nullptr);

// LIVE_PIDS values in file order, or nothing when ecu_info.json is unreadable.
std::optional<std::vector<nlohmann::ordered_json>> live_pid_values(const std::string& ecu_path);

// The start-up fill, run once before any agent message is handled.
void onbootup(MainForm* ui);

// The agent identified the ECU ("SAVSUC"): the live table's Status column and
// the `show` flags follow what ecu_info.json now says of it.
void on_ecu_identified(MainForm* ui);

// A refresh changed `show` values of config.json since the agent last loaded
// it: the agent reads another sensor set than the live page shows until it
// loads the file again. Returns the mark and clears it.
bool take_agent_reload_owed();

// Slot of the settings page's Reload button; sends nothing.
void onReload(MainForm* ui, MqttPublisher* mqtt_thread);
