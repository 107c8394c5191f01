// The Save action: checks the choices, writes config.json once, tells the
// agent to reload it and waits for the agent to detect the ECU again.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QStackedWidget>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <exception>
#include <map>

#include "common/config_keys.h"
#include "common/protocol.h"
#include "panel/base/console_log.h"
#include "panel/base/json_file.h"
#include "panel/base/json_file_replace.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/base/panel_json.h"
#include "panel/pages/config_values.h"
#include "panel/pages/relay_outputs.h"
#include "panel/pages/settings_options.h"
#include "panel/pages/settings_page.h"
#include "panel/pages/settings_table_parts.h"
#include "panel/widgets/togglebutton.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int kSavingWaitMs = 90000;   // the agent re-detects the ECU within this
constexpr int kSavedRelayCount = 8;    // a save switches outputs DO0 to DO7 on
constexpr int kMinimumLiveOn = 1;
constexpr int kMinimumHomeChecked = 4;
constexpr int kConfigIndent = 2;
// The agent re-detects once after the reload, then once a pass (about a
// second) while no ECU answers. At most one "NOECU" heard after the save can
// still come from before the reload: the detection pass that was running
// when the reload command came (passes are a second apart; the command takes
// milliseconds to arrive). The second one is the reload's own.
constexpr int kNoEcuWordsAfterReload = 2;

// The end timer of the save's wait, while that wait runs; and the "NOECU"
// words heard during it.
QPointer<QTimer> g_save_wait;
int g_no_ecu_heard = 0;

QComboBox* can_choice(SettingsForm* ui, int row) {
  return qobject_cast<QComboBox*>(ui->tblCan->cellWidget(row, kValueColumn));
}

std::optional<json> read_document_to_save() {
  if (!QFileInfo::exists(CONFIG_PATH)) return json::object();
  std::optional<json> document = read_json_file(paths::CONFIG_JSON, "save_all_settings");
  if (!document || !document->is_object()) return std::nullopt;
  if (!document->contains(config_keys::CAN_PORT)) (*document)[config_keys::CAN_PORT] = json::object();
  if (!document->contains(config_keys::SHOW_DTC)) (*document)[config_keys::SHOW_DTC] = json::object();
  if (!document->contains(config_keys::LIVE_PAGE))
    (*document)[config_keys::LIVE_PAGE] = json{{config_keys::SENSORS, json::array()}};
  return document;
}

void store_can_choices(SettingsForm* ui, json& document) {
  QComboBox* padding = can_choice(ui, kPaddingRow);
  QComboBox* bit_rate = can_choice(ui, kBaudRateRow);
  QComboBox* can_type = can_choice(ui, kCanTypeRow);
  QComboBox* engine = can_choice(ui, kEngineTypeRow);
  if (!padding || !bit_rate || !can_type || !engine) return;
  json port = json::object();
  port[config_keys::PADDING] = padding->currentText().toInt(nullptr, 16);
  port[config_keys::BITRATE] = bit_rate->currentText().toLongLong();
  port[config_keys::CAN_TYPE] = can_type->currentText().toStdString();
  port[config_keys::ENGINE_TYPE] = engine->currentText().toStdString();
  document[config_keys::CAN_PORT] = port;
}

void store_dtc_choices(SettingsForm* ui, json& document) {
  json show_dtc = json::object();
  for (int row = 0; row < ui->tblDtc->rowCount(); ++row) {
    const QTableWidgetItem* label = ui->tblDtc->item(row, kNameColumn);
    QCheckBox* box = check_box_in(ui->tblDtc, row, kValueColumn);
    if (!label || !box) continue;
    for (const auto& [key, text] : DTC_MAPPING)
      if (label->text() == QLatin1String(text)) show_dtc[key] = box->isChecked() ? 1 : 0;
  }
  document[config_keys::SHOW_DTC] = show_dtc;
}

// The live sensors with `show` from the switches, and how many are on.
std::pair<json, int> live_choices(SettingsForm* ui, const json& document) {
  const json* live_page = member_of(document, config_keys::LIVE_PAGE);
  json sensors = live_page ? array_member(*live_page, config_keys::SENSORS) : json::array();
  int on = 0;
  for (int row = 0; row < ui->tblLive->rowCount(); ++row) {
    if (row >= static_cast<int>(sensors.size())) sensors.push_back(json::object());
    ToggleButton* toggle = switch_in(ui->tblLive, row, kLiveSwitchColumn);
    if (!toggle) continue;
    if (!sensors[row].is_object()) sensors[row] = json::object();
    sensors[row][config_keys::SHOW] = toggle->_checked ? 1 : 0;
    if (toggle->_checked) ++on;
  }
  return {sensors, on};
}

int checked_home_rows(SettingsForm* ui) {
  int checked = 0;
  for (int row = 0; row < ui->tblHome->rowCount(); ++row) {
    QCheckBox* box = check_box_in(ui->tblHome, row, kHomeShowColumn);
    if (box && box->isChecked()) ++checked;
  }
  return checked;
}

// The Home choices go to the chosen engine type's sensors, which the home
// page and the Home table read, and to home_page as well.
void store_home_choices(SettingsForm* ui, json& document) {
  const std::string engine_type = configured_engine_type(document);
  json sensors = engine_type_sensors(document, engine_type);
  for (int row = 0; row < ui->tblHome->rowCount(); ++row) {
    if (row >= static_cast<int>(sensors.size())) sensors.push_back(json::object());
    if (!sensors[row].is_object()) sensors[row] = json::object();
    QCheckBox* box = check_box_in(ui->tblHome, row, kHomeShowColumn);
    sensors[row][config_keys::SHOW] = box && box->isChecked() ? 1 : 0;
  }
  if (!document.contains(config_keys::HOME_PAGE) || !document[config_keys::HOME_PAGE].is_object())
    document[config_keys::HOME_PAGE] = json{{config_keys::SENSORS, json::array()}};
  document[config_keys::HOME_PAGE][config_keys::SENSORS] = sensors;
  document[config_keys::HOME_PAGE][config_keys::SENSOR_COUNT] = sensors.size();
  const json* engine_object = engine_type.empty() ? nullptr : member_of(document, engine_type.c_str());
  if (engine_object && engine_object->is_object())
    document[engine_type][config_keys::SENSORS] = sensors;
}

// Through the panel's relay record, so the home switches show these outputs on.
std::string saving_relay_packet() {
  std::map<int, int> states;
  for (int relay = 0; relay < kSavedRelayCount; ++relay) states[relay] = 1;
  return relay_packet_text(states);
}

template <typename Step>
void run_step(const char* failure_text, Step step) {
  try {
    step();
  } catch (const std::exception& error) {
    log_line(std::string(failure_text) + error.what());
  }
}

}  // namespace

void save_all_settings(SettingsForm* ui, MqttPublisher* mqtt_thread) {
  std::optional<json> read = read_document_to_save();
  if (!read) return;
  json& document = *read;

  run_step("[ERROR] Saving CAN settings failed: ", [&] { store_can_choices(ui, document); });
  run_step("[ERROR] Saving DTC settings failed: ", [&] { store_dtc_choices(ui, document); });

  auto [sensors, on] = live_choices(ui, document);
  if (on < kMinimumLiveOn) {
    QMessageBox::warning(ui->stackedWidget, QStringLiteral("Error In Live Page Settings"),
                         QStringLiteral("At least 1 parameter must be ON.\nCurrently ON: %1").arg(on));
    return;
  }
  run_step("[ERROR] Saving Live settings failed: ", [&] {
    document[config_keys::LIVE_PAGE][config_keys::SENSORS] = sensors;
    document[config_keys::LIVE_PAGE][config_keys::SENSOR_COUNT] = sensors.size();
  });

  const int checked = checked_home_rows(ui);
  if (checked < kMinimumHomeChecked) {
    QMessageBox::warning(ui->stackedWidget->window(), QStringLiteral("Error in HomePage Setting"),
                         QStringLiteral("At least 4 Sensors must be checked.\nCurrently Checked: %1")
                             .arg(checked));
    return;
  }
  run_step("[ERROR] Saving Home settings failed: ", [&] { store_home_choices(ui, document); });

  const std::string failure = replace_json_file(paths::CONFIG_JSON, document, kConfigIndent);
  if (!failure.empty()) {
    log_line("[ERROR] Failed to write config.json: " + failure);
    return;
  }
  mqtt_thread->publish(protocol::TOPIC_UI_TO_APP,
                       panel_command_text(protocol::TYP_OBD, protocol::CMD_RELOAD));
  mqtt_thread->publish(protocol::TOPIC_UI_TO_APP, saving_relay_packet());
  // Without an ECU no "SAVSUC" comes: the file is saved all the same.
  S_show_loading(ui->page_6, ui->sidebar, QStringLiteral("Saving Settings…"), kSavingWaitMs,
                 QStringLiteral("Settings Saved"),
                 QStringLiteral("The settings were saved, but the vehicle was not found.\n"
                                "Check the connection to the vehicle and the CAN settings."));
  g_save_wait = settings_wait()._loading_timer;
  g_no_ecu_heard = 0;
  log_line("[✅] All settings saved successfully.");
}

void on_agent_status_while_saving(const QString& word) {
  // Only the save's own wait, not one that replaced it.
  if (!g_save_wait || settings_wait()._loading_timer != g_save_wait) return;
  if (word != QLatin1String(protocol::ST_NOECU)) return;
  if (++g_no_ecu_heard < kNoEcuWordsAfterReload) return;
  log_line("[SettingsPage] The agent's reload found no vehicle");
  g_save_wait = nullptr;
  S_end_loading_now();
}
