// CAN port table (tblCan): fill byte, bit rate, CAN type and engine type.
#include <QComboBox>
#include <QFileInfo>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "common/config_keys.h"
#include "panel/base/console_log.h"
#include "panel/base/json_file.h"
#include "panel/pages/config_values.h"
#include "panel/pages/settings_options.h"
#include "panel/pages/settings_page.h"
#include "panel/pages/settings_table_parts.h"
#include "panel/widgets/touch_sizes.h"
#include "panel/widgets/ui_form.h"

namespace {

constexpr long long kDefaultBitRate = 500000;  // shown when can_port has no BR
constexpr int kTextPointSize = 10;
const QString kChoiceListStyle =
    QStringLiteral(" QComboBox QAbstractItemView::item { min-height: %1px; }").arg(kTouchRowHeight);

QString padding_text(const nlohmann::ordered_json* padding) {
  if (!padding) return QStringLiteral("0x00");
  const std::optional<long long> value = whole_number(padding);
  if (!value) return QString();
  return QStringLiteral("0x") + QString::number(*value, 16).toUpper().rightJustified(2, '0');
}

QString bit_rate_text(const nlohmann::ordered_json* bit_rate) {
  if (!bit_rate) return QString::number(kDefaultBitRate);
  const std::optional<long long> value = whole_number(bit_rate);
  return value ? QString::number(*value) : QString();
}

// Keeps the first entry selected when nothing equals `wanted`.
void add_choice_row(QTableWidget* table, int row, const QString& parameter,
                    const QStringList& options, const QString& wanted) {
  set_centred_text(table, row, kNumberColumn, QString::number(row + 1));
  auto* item = new QTableWidgetItem(parameter);
  QFont font = item->font();
  font.setPointSize(kTextPointSize);
  item->setFont(font);
  table->setItem(row, kNameColumn, item);
  auto* combo = new QComboBox;
  // The open list's entries are as tall as the table's rows: a styled
  // delegate lets the style sheet set their height.
  combo->setItemDelegate(new QStyledItemDelegate(combo));
  combo->setStyleSheet(QStringLiteral("QComboBox { font-size: 10pt; }") + kChoiceListStyle);
  combo->addItems(options);
  const int index = options.indexOf(wanted);
  if (index >= 0) combo->setCurrentIndex(index);
  table->setCellWidget(row, kValueColumn, combo);
}

// The Home table lists the sensors of the engine type chosen here, so that a
// save stores the choices of the list the user actually sees.
void follow_engine_type(Ui_Form* ui, QComboBox* engine_combo) {
  QObject::connect(engine_combo, &QComboBox::currentTextChanged, ui->tblHome,
                   [ui](const QString& engine_type) {
                     auto config = read_json_file(paths::CONFIG_JSON, "Home Settings");
                     if (!config || !config->is_object()) return;
                     (*config)[config_keys::CAN_PORT][config_keys::ENGINE_TYPE] =
                         engine_type.toStdString();
                     load_home_settings(ui, *config);
                   });
}

}  // namespace

void load_can_settings(Ui_Form* ui) {
  if (!QFileInfo::exists(CONFIG_PATH)) {
    log_line("[Error] config.json not found.");
    return;
  }
  const auto config = read_json_file(paths::CONFIG_JSON, "load_can_settings");
  if (!config) return;
  const nlohmann::ordered_json* can_port = member_of(*config, config_keys::CAN_PORT);
  const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
  const nlohmann::ordered_json& port = can_port ? *can_port : empty;

  QTableWidget* table = ui->tblCan;
  table->clear();
  table->setRowCount(4);
  prepare_settings_table(table, {"Sr. No", "Parameter", "Value"});
  add_choice_row(table, kPaddingRow, QStringLiteral("Padding value"), PADDING_OPTIONS,
                 padding_text(member_of(port, config_keys::PADDING)));
  add_choice_row(table, kBaudRateRow, QStringLiteral("Baud rate"), BAUDRATE_OPTIONS,
                 bit_rate_text(member_of(port, config_keys::BITRATE)));
  add_choice_row(table, kCanTypeRow, QStringLiteral("CAN Type"), CAN_TYPE,
                 text_value(member_of(port, config_keys::CAN_TYPE)).value_or(QString()));
  add_choice_row(table, kEngineTypeRow, QStringLiteral("Engine Type"), ENGINE_TYPE,
                 text_value(member_of(port, config_keys::ENGINE_TYPE)).value_or(QString()));
  follow_engine_type(ui, qobject_cast<QComboBox*>(table->cellWidget(kEngineTypeRow, kValueColumn)));
}
