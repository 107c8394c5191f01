#include "panel/shell/other_ecus_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QStringList>

#include "common/ecu_info_keys.h"
#include "panel/shell/main_form.h"

namespace {

using json = nlohmann::ordered_json;

QString member_text(const json& ecu, const char* key) {
  const auto found = ecu.find(key);
  if (found == ecu.end() || !found->is_string()) return QStringLiteral("N/A");
  return QString::fromStdString(found->get<std::string>());
}

QLabel* lines_label(MainForm* ui) {
  if (auto* found = ui->page_5->findChild<QLabel*>(QString::fromLatin1(OTHER_ECUS_NAME)))
    return found;
  auto* grid = qobject_cast<QGridLayout*>(ui->page_5->layout());
  if (grid == nullptr) return nullptr;
  auto* label = new QLabel(ui->page_5);
  label->setObjectName(QString::fromLatin1(OTHER_ECUS_NAME));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setStyleSheet(QStringLiteral("color: black; font-size: 14px; background: transparent;"));
  grid->addWidget(label, grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
  return label;
}

}  // namespace

QString other_ecus_text(const json& document) {
  if (!document.is_object()) return QString();
  const auto list = document.find(ecu_info_keys::OTHER_ECUS);
  if (list == document.end() || !list->is_array()) return QString();
  QStringList lines;
  for (const json& ecu : *list) {
    if (!ecu.is_object()) continue;
    lines.append(QStringLiteral("ECU %1: %2, Calibration ID %3, CVN %4, VIN %5")
                     .arg(member_text(ecu, ecu_info_keys::ID), member_text(ecu, ecu_info_keys::ECUNM),
                          member_text(ecu, ecu_info_keys::CID), member_text(ecu, ecu_info_keys::CVN),
                          member_text(ecu, ecu_info_keys::VID)));
  }
  return lines.join(QLatin1Char('\n'));
}

void show_other_ecus(MainForm* ui, const json& document) {
  const QString text = other_ecus_text(document);
  QLabel* label = text.isEmpty() ? ui->page_5->findChild<QLabel*>(QString::fromLatin1(OTHER_ECUS_NAME))
                                 : lines_label(ui);
  if (label == nullptr) return;
  label->setText(text);
  label->setVisible(!text.isEmpty());
}
