#include "agent/core/command_intake.h"

#include <cstdio>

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
      printf("OBD2 WARN: Command %d superseded by command %d\n", replaced.cmd, cmd);
      break;
    case push_result::full:
      printf("OBD2 WARN: Command queue full, command %d refused\n", cmd);
      break;
  }
}

bool command_waiting() { return s_commands.has_command(); }

bool take_received_cmd(int* cmd) {
  queued_command next{};
  if (!s_commands.pop(&next)) return false;
  printf("[DEBUG] TYP=%d, CMD=%d\n", next.typ, next.cmd);
  *cmd = next.cmd;
  return true;
}

// A flood of refusals is answered one status each: quietly, the intake has
// logged every one of them.
void publish_command_notices() {
  command_notice notice{};
  while (s_commands.take_notice(&notice)) {
    char packet[STATUS_PKT_SIZE];
    if (create_pkt_without_data(packet, protocol::TYP_OBD, notice.cmd, 1, notice.word) == 0 ||
        MQTT_Publish_Data_quietly(TOPIC_SLOT_RESP, packet) == 0)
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
