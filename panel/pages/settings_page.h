// Settings page (page_6): the four tables that edit config.json, the save,
// and the settings-style wait that other pages share.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "panel/pages/settings_wait.h"

class MqttPublisher;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QWidget;
struct Sidebar;

// The settings page's part of the form.
struct SettingsForm {
  QWidget* page_6 = nullptr;
  QTableWidget* tblLive = nullptr;
  QTableWidget* tblCan = nullptr;
  QTableWidget* tblDtc = nullptr;
  QTableWidget* tblHome = nullptr;
  QPushButton* btnSave = nullptr;
  QScrollArea* scrollArea = nullptr;  // holds tblCan, tblDtc and tblHome
  QStackedWidget* stackedWidget = nullptr;  // the page area the save's boxes open over
  Sidebar* sidebar = nullptr;  // locked while a wait runs; its look is reset on opening
};

// Prepares the page after a login: reads `config_path`, schedules the table
// builds (the page shows before they run) and connects Save once per form.
// False, with nothing prepared, when the file cannot be read.
bool setup_settings_page(SettingsForm* ui, const QString& config_path, MqttPublisher* mqtt_thread);

// CAN port and DTC kinds, built from config.json.
void load_can_settings(SettingsForm* ui);
void load_dtc_settings(SettingsForm* ui);

// Full build of the live table from a parsed config.json (start-up).
void load_live_settings(SettingsForm* ui, const nlohmann::ordered_json& config_data);
// New switches for the existing live rows, from a parsed config.json.
void Rload_live_settings(SettingsForm* ui, const nlohmann::ordered_json& config_data);
// Status column from availability values (LIVE_PIDS in file order): an
// available sensor's switch is enabled and keeps its state, any other is
// turned off and disabled.
void update_live_status(SettingsForm* ui, const std::vector<nlohmann::ordered_json>& status_list);

// Home-page sensors of the engine type the file names.
void load_home_settings(SettingsForm* ui, const nlohmann::ordered_json& config_data);

// The Save action.
void save_all_settings(SettingsForm* ui, MqttPublisher* mqtt_thread);
// Every status word of the agent ("NOECU", ...). While the save waits for the
// agent to detect the vehicle again, the reload's detection finding none
// ends the wait as its time-out does, with the same box: the agent goes on
// looking, and its "SAVSUC" would come later all the same.
void on_agent_status_while_saving(const QString& word);
