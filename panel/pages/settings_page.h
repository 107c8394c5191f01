// Settings page (page_6): the four tables that edit config.json, the save,
// and the settings-style wait that other pages share.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "panel/pages/settings_wait.h"

class MqttPublisher;
struct Ui_Form;

// Prepares the page after a login: reads `config_path`, schedules the table
// builds (the page shows before they run) and connects Save once per form.
// False, with nothing prepared, when the file cannot be read.
bool setup_settings_page(Ui_Form* ui, const QString& config_path, MqttPublisher* mqtt_thread);

// CAN port and DTC kinds, built from config.json.
void load_can_settings(Ui_Form* ui);
void load_dtc_settings(Ui_Form* ui);

// Full build of the live table from a parsed config.json (start-up).
void load_live_settings(Ui_Form* ui, const nlohmann::ordered_json& config_data);
// New switches for the existing live rows, from a parsed config.json.
void Rload_live_settings(Ui_Form* ui, const nlohmann::ordered_json& config_data);
// Status column from availability values (LIVE_PIDS in file order): an
// available sensor's switch is enabled and keeps its state, any other is
// turned off and disabled.
void update_live_status(Ui_Form* ui, const std::vector<nlohmann::ordered_json>& status_list);

// Home-page sensors of the engine type the file names.
void load_home_settings(Ui_Form* ui, const nlohmann::ordered_json& config_data);

// The Save action.
void save_all_settings(Ui_Form* ui, MqttPublisher* mqtt_thread);
