#include "agent/core/inspection_commands.h"

#include <cstdio>
#include <cstring>

#include "agent/core/error_reply.h"
#include "agent/core/obd_thread.h"
#include "agent/ground/ecu_list.h"
#include "agent/ground/thread_state.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/messaging/status_packet.h"
#include "agent/obd/freeze_frame.h"
#include "agent/obd/readiness.h"
#include "common/protocol.h"

namespace {

// Idle (or the identification still due); a command queued while this one
// ran is taken at the next pass.
void finish_in_idle() {
  change_obd2_thrd_state(g_identification_due ? obd_state::mode_detect : obd_state::idle);
}

int publish_status_word(int cmd, const char* word) {
  char publish_failed[64];
  snprintf(publish_failed, sizeof publish_failed, "OBD2_ERROR : Error while publishing %s packet.",
           word);
  return publish_error_reply(cmd, word, publish_failed);
}

// Runs one command's service: its reply out and idle, "COMER" and idle
// without an ECU, "NORES" (and 0, so the dispatch retries) without an answer.
int run_and_publish(int cmd, char* (*service)(), char* reply, size_t reply_size) {
  if (g_ecu_count <= 0) {
    printf("OBD2_ERROR : Error while communicating with ecu device [ecu count] : [ %d ]\n",
           g_ecu_count);
    int result = publish_status_word(cmd, protocol::ST_COMER);
    change_obd2_thrd_state(obd_state::idle);
    return result;
  }
  if (service() == nullptr) {
    printf("OBD2_ERROR : Error while getting response.\n");
    publish_status_word(cmd, protocol::ST_NORES);
    return 0;
  }
  int result = MQTT_Publish_Data(TOPIC_SLOT_RESP, reply);
  if (result == 0) printf("OBD2_ERROR : Error while publishing reply of command %d.\n", cmd);
  memset(reply, 0, reply_size);
  if (result != 0) finish_in_idle();
  return result;
}

}  // namespace

int read_readiness() {
  return run_and_publish(protocol::CMD_READINESS, handle_readiness_command, readiness_json,
                         sizeof readiness_json);
}

int read_freeze_frames() {
  return run_and_publish(protocol::CMD_FREEZE_FRAME, handle_freeze_frame_command,
                         freeze_frame_json, sizeof freeze_frame_json);
}
