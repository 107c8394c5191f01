// Live sensors table (tblLive): which sensors the live page shows and the
// agent reads. Rows match live_page.sensors and LIVE_PIDS by position.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <cmath>
#include <exception>

#include "common/config_keys.h"
#include "panel/base/console_log.h"
#include "panel/pages/config_values.h"
#include "panel/pages/settings_options.h"
#include "panel/pages/settings_page.h"
#include "panel/pages/settings_table_parts.h"
#include "panel/widgets/togglebutton.h"

namespace {

constexpr int kCellPointSize = 9;
constexpr int kNameHolderMaxHeight = 40;
constexpr int kSwitchHeight = 25;
constexpr int kSwitchHolderHeight = 30;
constexpr int kRenewedRowHeight = 40;

nlohmann::ordered_json live_sensors(const nlohmann::ordered_json& config_data) {
  const nlohmann::ordered_json* live_page = member_of(config_data, config_keys::LIVE_PAGE);
  return live_page ? array_member(*live_page, config_keys::SENSORS)
                   : nlohmann::ordered_json::array();
}

void put_switch(QTableWidget* table, int row, ToggleButton* toggle, int holder_height) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toggle, 0, Qt::AlignCenter);
  if (holder_height > 0) holder->setFixedHeight(holder_height);
  table->setCellWidget(row, kLiveSwitchColumn, holder);
}

void log_row_heights(QTableWidget* table) {
  for (int row = 0; row < table->rowCount(); ++row)
    log_debug_line("Row " + std::to_string(row) + " height: " + std::to_string(table->rowHeight(row)));
}

// Python-like integer reading of an availability value: numbers (truncated),
// booleans and texts of digits; anything else counts as 0.
long long availability(const nlohmann::ordered_json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) return value.get<unsigned long long>() == 1 ? 1 : 0;
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    // Only the truncated value 1 matters; a far-away number must not overflow.
    const double number = std::trunc(value.get<double>());
    return std::fabs(number) < 1e18 ? static_cast<long long>(number) : 0;
  }
  if (value.is_string()) {
    bool ok = false;
    const long long number = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? number : 0;
  }
  return 0;
}

// Any non-zero number (1.5 too) or true turns the switch on; absent is off.
bool shown_on_live_page(const nlohmann::ordered_json* show) {
  if (!show) return false;
  if (show->is_boolean()) return show->get<bool>();
  if (show->is_number()) return show->get<double>() != 0.0;
  return false;
}

}  // namespace

void load_live_settings(SettingsForm* ui, const nlohmann::ordered_json& config_data) {
  log_debug_line("---------- I am here (load_live_settings)----------");
  QTableWidget* table = ui->tblLive;
  try {
    const nlohmann::ordered_json sensors = live_sensors(config_data);
    table->setRowCount(static_cast<int>(sensors.size()));
    prepare_sensor_table(table, {"Sr. No", "Parameter Name", "Status", "Live Page"},
                         kCellPointSize);
    for (int row = 0; row < static_cast<int>(sensors.size()); ++row) {
      set_centred_text(table, row, kNumberColumn, QString::number(row + 1));
      set_name_label(table, row, kNameColumn,
                     text_value(member_of(sensors[row], config_keys::FNAME)).value_or(QString()),
                     kCellPointSize, kNameHolderMaxHeight);
      set_centred_text(table, row, kLiveStatusColumn, kNotAvailableText);
      put_switch(table, row, new ToggleButton, 0);
    }
    table->resizeRowsToContents();
    log_row_heights(table);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    enable_kinetic_scrolling(table->viewport(), {.deceleration_factor = 0.05,
                                                 .maximum_velocity = 0.18,
                                                 .drag_start_distance = 0.04});
  } catch (const std::exception& error) {
    log_line(std::string("[Error] load_live_settings: ") + error.what());
  }
}

void Rload_live_settings(SettingsForm* ui, const nlohmann::ordered_json& config_data) {
  log_debug_line("---------- I am here (Rload_live_settings)----------");
  QTableWidget* table = ui->tblLive;
  try {
    const nlohmann::ordered_json sensors = live_sensors(config_data);
    for (int row = 0; row < table->rowCount(); ++row) table->removeCellWidget(row, kLiveSwitchColumn);
    const int rows = std::min(table->rowCount(), static_cast<int>(sensors.size()));
    for (int row = 0; row < rows; ++row) {
      auto* toggle = new ToggleButton;
      toggle->setFixedHeight(kSwitchHeight);
      toggle->setChecked(shown_on_live_page(member_of(sensors[row], config_keys::SHOW)));
      const QTableWidgetItem* status = table->item(row, kLiveStatusColumn);
      toggle->setEnabled(status && status->text() == kAvailableText);
      put_switch(table, row, toggle, kSwitchHolderHeight);
    }
    table->setWordWrap(false);
    table->resizeRowsToContents();
    for (int row = 0; row < table->rowCount(); ++row) table->setRowHeight(row, kRenewedRowHeight);
    table->resizeColumnsToContents();
    // That fit ignores the columns' modes: the name column takes the rest
    // of the width again.
    table->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    log_row_heights(table);
  } catch (const std::exception& error) {
    log_line(std::string("[Error] Rload_live_settings: ") + error.what());
  }
}

void update_live_status(SettingsForm* ui, const std::vector<nlohmann::ordered_json>& status_list) {
  QTableWidget* table = ui->tblLive;
  const int rows = std::min(table->rowCount(), static_cast<int>(status_list.size()));
  for (int row = 0; row < rows; ++row) {
    const bool available = availability(status_list[row]) == 1;
    QTableWidgetItem* status = table->item(row, kLiveStatusColumn);
    if (!status) {
      set_centred_text(table, row, kLiveStatusColumn, QString());
      status = table->item(row, kLiveStatusColumn);
    }
    status->setText(available ? kAvailableText : kNotAvailableText);
    if (ToggleButton* toggle = switch_in(table, row, kLiveSwitchColumn)) {
      // A supported sensor keeps the user's choice; only it can be chosen.
      if (available) {
        toggle->setEnabled(true);
      } else {
        toggle->setChecked(false);
        toggle->setEnabled(false);
      }
    }
  }
}
