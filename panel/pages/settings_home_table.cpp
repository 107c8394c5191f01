// Home page sensors table (tblHome): the sensors of the configured engine
// type, each driving the relay output of its position.
#include <QCheckBox>
#include <QTableWidget>
#include <exception>

#include "common/config_keys.h"
#include "panel/base/console_log.h"
#include "panel/pages/config_values.h"
#include "panel/pages/settings_options.h"
#include "panel/pages/settings_page.h"
#include "panel/pages/settings_table_parts.h"

namespace {

constexpr int kCellPointSize = 10;
const QString kHomeCheckBoxStyle =
    QStringLiteral("QCheckBox::indicator { width: 40px; height: 30px; }");

// The entry's id as text (a number or a text), else the row number from 1.
QString sensor_id(const nlohmann::ordered_json& sensor, int row) {
  const nlohmann::ordered_json* id = member_of(sensor, config_keys::ID);
  if (!id || id->is_null()) return QString::number(row + 1);
  if (id->is_string()) return QString::fromStdString(id->get<std::string>());
  return QString::fromStdString(id->dump());
}

}  // namespace

void load_home_settings(SettingsForm* ui, const nlohmann::ordered_json& config_data) {
  log_debug_line("Inside HOME settings");
  QTableWidget* table = ui->tblHome;
  try {
    const nlohmann::ordered_json sensors =
        engine_type_sensors(config_data, configured_engine_type(config_data));
    table->clear();
    table->setRowCount(static_cast<int>(sensors.size()));
    prepare_sensor_table(table, {"Sr. No", "Sensor Name", "Digital Output", "Show"},
                         kCellPointSize);
    for (int row = 0; row < static_cast<int>(sensors.size()); ++row) {
      const nlohmann::ordered_json& sensor = sensors[row];
      set_centred_text(table, row, kNumberColumn, sensor_id(sensor, row));
      set_name_label(table, row, kNameColumn,
                     text_value(member_of(sensor, config_keys::NAME)).value_or(QString()),
                     kCellPointSize, 0);
      set_centred_text(table, row, kHomeOutputColumn, QStringLiteral("DO%1").arg(row + 1));
      QCheckBox* box = set_centred_check_box(table, row, kHomeShowColumn, kHomeCheckBoxStyle);
      box->setChecked(whole_number(member_of(sensor, config_keys::SHOW)) == 1);
    }
    table->resizeRowsToContents();
    enable_kinetic_scrolling(table->viewport(),
                             {.deceleration_factor = 0.2, .drag_start_distance = 0.001});
    log_line("[Home Settings] Table loaded successfully.");
  } catch (const std::exception& error) {
    log_line(std::string("[Error] load_home_settings: ") + error.what());
  }
}
