#include "panel/shell/update_commands.h"

#include "common/protocol.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/base/panel_json.h"

namespace {

const char* message_of(UpdateCommand command) {
  switch (command) {
    case UpdateCommand::CheckVersion: return "CHKVER";
    case UpdateCommand::StartDownload: return "STRTDOWNLD";
    case UpdateCommand::Install: return "INSTALL";
    case UpdateCommand::DeleteInstall: return "DELINSTALL";
  }
  return "";
}

}  // namespace

void send_update_command(MqttPublisher* mqtt_thread, UpdateCommand command) {
  if (!mqtt_thread) return;
  nlohmann::ordered_json packet;
  packet[protocol::KEY_TYP] = protocol::TYP_UPDATE;
  packet[protocol::KEY_CMD] = static_cast<int>(command);
  packet["MSG"] = message_of(command);
  mqtt_thread->publish(protocol::TOPIC_UI_TO_FOTA, panel_json_text(packet));
}
