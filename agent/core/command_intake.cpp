#include "agent/core/command_intake.h"

#include <cjson/cJSON.h>

#include <cstdio>

#include "agent/ground/agent_log.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/messaging/status_packet.h"
#include "common/protocol.h"

namespace {

command_queue s_commands;

}  // namespace

command_queue& received_commands() { return s_commands; }

void command_for_can(int typ, int cmd) {
  queued_command replaced{};
  switch (s_commands.push({typ, cmd}, &replaced)) {
    case push_result::queued: break;
    case push_result::superseded:
      log_debug("OBD2 WARN: Command %d superseded by command %d\n", replaced.cmd, cmd);
      break;
    case push_result::full:
      log_debug("OBD2 WARN: Command queue full, command %d refused\n", cmd);
      break;
  }
}

bool command_waiting() { return s_commands.has_command(); }

bool take_received_cmd(int* cmd) {
  queued_command next{};
  if (!s_commands.pop(&next)) return false;
  log_debug("[DEBUG] TYP=%d, CMD=%d\n", next.typ, next.cmd);
  *cmd = next.cmd;
  return true;
}

namespace {

// The status packet of a notice: the status packet's form, with the number
// of commands concerned beside the word.
bool build_notice_packet(const command_notice& notice, char* packet, size_t size) {
  cJSON* root = cJSON_CreateObject();
  cJSON* data = cJSON_CreateObject();
  bool built = false;
  if (root != nullptr && data != nullptr) {
    cJSON_AddNumberToObject(root, protocol::KEY_TYP, protocol::TYP_OBD);
    cJSON_AddNumberToObject(root, protocol::KEY_CMD, notice.cmd);
    cJSON_AddNumberToObject(root, protocol::KEY_ERROR, 1);
    cJSON_AddStringToObject(data, protocol::KEY_MSG, notice.word);
    cJSON_AddNumberToObject(data, protocol::KEY_COUNT, static_cast<double>(notice.count));
    cJSON_AddItemToObject(root, protocol::KEY_DATA, data);
    data = nullptr;
    built = cJSON_PrintPreallocated(root, packet, static_cast<int>(size), 0) != 0;
  }
  cJSON_Delete(data);
  cJSON_Delete(root);
  return built;
}

}  // namespace

// One status per kind owed, however many commands it covers: the link sends
// a few a second at most while a flood comes in.
void publish_command_notices() {
  command_notice notice{};
  while (s_commands.take_notice(&notice)) {
    printf("OBD2 WARN: %s: %lu command(s) not taken, CMD %d\n", notice.word, notice.count, notice.cmd);
    char packet[STATUS_PKT_SIZE];
    if (!build_notice_packet(notice, packet, sizeof packet) ||
        MQTT_Publish_Data(TOPIC_SLOT_RESP, packet) == 0)
      printf("OBD2_ERROR : Error while publishing %s packet.\n", notice.word);
  }
}

bool wait_for_command(std::chrono::milliseconds pause, bool through_commands) {
  auto deadline = std::chrono::steady_clock::now() + pause;
  for (;;) {
    publish_command_notices();
    bool queued = s_commands.wait_until(deadline, !through_commands);
    if (queued && !through_commands) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      publish_command_notices();
      return queued;
    }
  }
}
