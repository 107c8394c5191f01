// DTC kinds table (tblDtc): which of stored, pending and permanent codes the
// agent reports.
#include <QCheckBox>
#include <QTableWidget>

#include "common/config_keys.h"
#include "panel/base/console_log.h"
#include "panel/base/json_file.h"
#include "panel/pages/config_values.h"
#include "panel/pages/settings_options.h"
#include "panel/pages/settings_page.h"
#include "panel/pages/settings_table_parts.h"
#include "panel/widgets/ui_form.h"

namespace {

const QString kDtcCheckBoxStyle = QStringLiteral("QCheckBox::indicator { width: 35px; height: 22px; }");

// An absent flag counts as shown.
bool dtc_kind_shown(const nlohmann::ordered_json* show_dtc, const char* key) {
  const nlohmann::ordered_json* flag = show_dtc ? member_of(*show_dtc, key) : nullptr;
  if (!flag) return true;
  return whole_number(flag) == 1;
}

}  // namespace

void load_dtc_settings(Ui_Form* ui) {
  const auto config = read_json_file(paths::CONFIG_JSON, "load_dtc_settings");
  if (!config) {
    log_line("[Error] Failed to load config.json: cannot read or parse the file");
    return;
  }
  const nlohmann::ordered_json* show_dtc = member_of(*config, config_keys::SHOW_DTC);
  QTableWidget* table = ui->tblDtc;
  table->clear();
  table->setRowCount(static_cast<int>(DTC_MAPPING.size()));
  prepare_settings_table(table, {"Sr. No", "DTC Name", "Show DTC"});
  for (int row = 0; row < static_cast<int>(DTC_MAPPING.size()); ++row) {
    const auto& [key, label] = DTC_MAPPING[row];
    set_centred_text(table, row, kNumberColumn, QString::number(row + 1));
    table->setItem(row, kNameColumn, new QTableWidgetItem(QString::fromLatin1(label)));
    QCheckBox* box = set_centred_check_box(table, row, kValueColumn, kDtcCheckBoxStyle);
    box->setChecked(dtc_kind_shown(show_dtc, key));
  }
  table->resizeRowsToContents();
}
