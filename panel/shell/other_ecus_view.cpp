#include "panel/shell/other_ecus_view.h"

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

constexpr int GAP_BELOW_VALUES = 4;   // px between the primary's values and the lines
constexpr int LINES_HEIGHT = 90;      // four lines of 14 px text

// Inside the values' frame, just below the primary's values and as wide as
// they are: the frame's free lower part, so that nothing else moves.
QLabel* lines_label(MainForm* ui) {
  if (auto* found = ui->frame_3->findChild<QLabel*>(QString::fromLatin1(OTHER_ECUS_NAME)))
    return found;
  const QRect values = ui->verticalLayoutWidget_2->geometry();
  auto* label = new QLabel(ui->frame_3);
  label->setObjectName(QString::fromLatin1(OTHER_ECUS_NAME));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setStyleSheet(QStringLiteral("color: black; font-size: 14px; background: transparent;"));
  label->setGeometry(values.x(), values.bottom() + GAP_BELOW_VALUES, values.width(), LINES_HEIGHT);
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
  QLabel* label = text.isEmpty() ? ui->frame_3->findChild<QLabel*>(QString::fromLatin1(OTHER_ECUS_NAME))
                                 : lines_label(ui);
  if (label == nullptr) return;
  label->setText(text);
  label->setVisible(!text.isEmpty());
}
