#include "panel/shell/vehicle_info.h"

#include <QLabel>
#include <QString>

#include "common/ecu_info_keys.h"
#include "panel/shell/json_file.h"
#include "panel/shell/ui_form.h"

namespace {

QString member_text(const nlohmann::ordered_json& info, const char* key) {
  const auto found = info.find(key);
  if (found == info.end()) return QString();
  if (found->is_string()) return QString::fromStdString(found->get<std::string>());
  return QString::fromStdString(found->dump());
}

}  // namespace

void loadinfo(Ui_Form* ui, const std::string& ecu_info_path) {
  const auto document = read_json_file(ecu_info_path, "loadinfo");
  if (!document || !document->is_object()) return;
  const auto found = document->find(ecu_info_keys::ECU_INFO);
  const nlohmann::ordered_json info =
      found != document->end() && found->is_object() ? *found : nlohmann::ordered_json::object();
  ui->label->setText(member_text(info, ecu_info_keys::CVN));
  ui->label_2->setText(member_text(info, ecu_info_keys::VID));
  ui->label_3->setText(member_text(info, ecu_info_keys::CID));
  ui->label_5->setText(member_text(info, ecu_info_keys::ECUNM));
  ui->label_7->setText(member_text(info, ecu_info_keys::PROTO));
  ui->label_6->setText(member_text(info, ecu_info_keys::BR));
}

void onbootup(Ui_Form* ui) { loadinfo(ui); }

void onReload(Ui_Form* ui, MqttPublisher*) { loadinfo(ui); }
