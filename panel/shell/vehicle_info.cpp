#include "panel/shell/vehicle_info.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <utility>

#include "common/ecu_info_keys.h"
#include "panel/base/console_log.h"
#include "panel/base/json_file.h"
#include "panel/pages/page_styles.h"
#include "panel/pages/settings_page.h"
#include "panel/shell/main_form.h"
#include "panel/shell/other_ecus_view.h"

namespace {

using json = nlohmann::ordered_json;

QString value_text(const json& info, const char* key) {
  const auto found = info.find(key);
  if (found == info.end()) return QString();
  if (found->is_string()) return QString::fromStdString(found->get<std::string>());
  return QString::fromStdString(found->dump());
}

void fill_ecu_values(MainForm* ui, const json& info) {
  if (!info.is_object()) {
    log_line(std::string("[fillinfo] Error: ECU information is not an object but ") +
             info.type_name());
    return;
  }
  const std::pair<const char*, QLabel*> targets[] = {
      {ecu_info_keys::CVN, ui->label},   {ecu_info_keys::VID, ui->label_2},
      {ecu_info_keys::CID, ui->label_3}, {ecu_info_keys::ECUNM, ui->label_5},
      {ecu_info_keys::PROTO, ui->label_7}, {ecu_info_keys::BR, ui->label_6}};
  for (const auto& [key, label] : targets) label->setText(value_text(info, key));
}

void fill_software_version(MainForm* ui) {
  const QString missing = QStringLiteral("N/A");
  const auto version = read_json_file(paths::VERSION_JSON, "version");
  if (!version || !version->is_object()) {
    log_line("Error loading version: cannot read or parse " + std::string(paths::VERSION_JSON));
    ui->label_8->setText(missing);
    return;
  }
  const auto found = version->find("SVER");
  if (found == version->end()) {
    ui->label_8->setText(missing);
  } else if (!found->is_string()) {
    log_line("Error loading version: SVER is not a text");
    ui->label_8->setText(missing);
  } else {
    ui->label_8->setText(QString::fromStdString(found->get<std::string>()));
  }
}

// Only an identified ECU says which sensors exist; placeholders leave the
// Status column as it is.
bool g_agent_reload_owed = false;

void refresh_show_values() {
  bool changed = false;
  update_show_values(paths::CONFIG_JSON, paths::ECU_INFO_JSON, std::string(), &changed);
  g_agent_reload_owed = g_agent_reload_owed || changed;
}

void refresh_live_status(MainForm* ui) {
  const auto ecu_info = read_json_file(paths::ECU_INFO_JSON, "LIVE_PIDS");
  if (!ecu_info || !describes_identified_ecu(*ecu_info)) return;
  if (auto values = live_pid_values(paths::ECU_INFO_JSON))
    update_live_status(&ui->settings, *values);
}

}  // namespace

void fillinfo(MainForm* ui, const json& info) {
  ui->btnChkupdate->setStyleSheet(btnstyle);
  ui->label_4->setStyleSheet(QStringLiteral("color: blue;"));
  fill_ecu_values(ui, info);
  fill_software_version(ui);
}

void loadinfo(MainForm* ui, const std::string& ecu_info_path) {
  const auto document = read_json_file(ecu_info_path, "loadinfo");
  if (!document) return;
  if (!document->is_object()) {
    log_line("[loadinfo] Not a JSON object: " + ecu_info_path);
    return;
  }
  const auto found = document->find(ecu_info_keys::ECU_INFO);
  fillinfo(ui, found != document->end() ? *found : json::object());
  show_other_ecus(ui, *document);
}

void onbootup(MainForm* ui) {
  if (const auto config = read_json_file(paths::CONFIG_JSON, "onbootup"))
    load_live_settings(&ui->settings, *config);
  refresh_live_status(ui);
  refresh_show_values();
  loadinfo(ui);
}

void onReload(MainForm* ui, MqttPublisher*) {
  S_show_loading(ui->page_6, &ui->sidebar, QStringLiteral("Reloading ..."), 5000);
  refresh_live_status(ui);
  refresh_show_values();
  loadinfo(ui);
}

void on_ecu_identified(MainForm* ui) {
  refresh_live_status(ui);
  refresh_show_values();
}

bool take_agent_reload_owed() {
  const bool owed = g_agent_reload_owed;
  g_agent_reload_owed = false;
  return owed;
}
