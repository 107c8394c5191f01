#include "agent/core/command_dispatch.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "agent/core/command_intake.h"
#include "agent/core/error_reply.h"
#include "agent/core/inspection_commands.h"
#include "agent/core/obd_thread.h"
#include "agent/ground/ecu_list.h"
#include "agent/ground/thread_state.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/messaging/status_packet.h"
#include "agent/obd/dtc_clear.h"
#include "agent/obd/dtc_read.h"
#include "agent/obd/live_data.h"
#include "common/protocol.h"

namespace {

constexpr auto WAIT_BEFORE_CLEARED = std::chrono::seconds(4);


// Leaves the execute state for the next one; a command queued while this one
// ran is taken at the next pass.
void finish_command(obd_state next_state) { change_obd2_thrd_state(next_state); }

// Idle, or detection while the vehicle's identification is still due: the
// panel sends idle commands at every connection and in answer to the
// agent's first status, which must not cancel the identification.
void finish_in_idle() {
  finish_command(g_identification_due ? obd_state::mode_detect : obd_state::idle);
}

void print_no_ecu_count() {
  printf("OBD2_ERROR : Error while communicating with ecu device [ecu count] : [ %d ]\n",
         g_ecu_count);
}

// No ECU detected yet: "COMER" for the command, then idle.
int report_no_ecu(int cmd, const char* publish_failed_text) {
  print_no_ecu_count();
  char packet[STATUS_PKT_SIZE];
  if (create_pkt_without_data(packet, protocol::TYP_OBD, cmd, 1, protocol::ST_COMER) == 0) {
    printf("OBD2_ERROR : Error while creating error packet.\n");
    return 0;
  }
  int result = 1;
  if (MQTT_Publish_Data(TOPIC_SLOT_RESP, packet) == 0) {
    printf("%s\n", publish_failed_text);
    result = 0;
  }
  finish_command(obd_state::idle);
  return result;
}

int read_trouble_codes() {
  if (g_ecu_count <= 0)
    return report_no_ecu(protocol::CMD_READ_DTC,
                         "OBD2_ERROR : Error while publishing dtc error packet.");
  if (handle_dtc_command() != nullptr) {
    if (MQTT_Publish_Data(TOPIC_SLOT_RESP, final_json) == 0) {
      printf("OBD2_ERROR : Error while publishing DTC packet.\n");
      return 0;
    }
    memset(final_json, 0, sizeof final_json);
    finish_command(obd_state::idle);
    return 1;
  }
  printf("OBD2_ERROR : Error while getting response.\n");
  publish_error_reply(protocol::CMD_READ_DTC, protocol::ST_NORES,
                "OBD2_ERROR : Error while publishing DTC packet.");
  return 0;
}

int live_pass() {
  if (g_ecu_count <= 0)
    return report_no_ecu(protocol::CMD_LIVE,
                         "OBD2_ERROR : Error while publishing live error packet.");
  // Live values come from the primary ECU alone (entry 0).
  for (int e = 0; e < g_ecu_count && e < 1; ++e) {
    int mode = g_ecu_list[e].mode;
    if (get_pid_list() == 0) {
      printf("OBD2_ERROR : Error while getting supported pid's.\n");
      return 0;
    }
    if (handle_live_mode(mode) == nullptr) {
      printf("OBD2_ERROR : Error while getting live packet.\n");
      publish_error_reply(protocol::CMD_LIVE, protocol::ST_NORES,
                    "OBD2_ERROR : Error while publishing LIVE no response packet.");
      return 0;
    }
    if (MQTT_Publish_Data_quietly(TOPIC_SLOT_RESP, json_output) == 0) {
      printf("OBD2_ERROR : Error while publishing LIVE packet.\n");
      return 0;
    }
    memset(json_output, 0, sizeof json_output);
  }
  return 1;
}

// One clear reaches every listed ECU of the mode: asked once per mode.
int clear_trouble_codes() {
  if (g_ecu_count <= 0) {
    print_no_ecu_count();
    finish_in_idle();
    return 1;
  }
  for (int e = 0; e < g_ecu_count && e < MAX_ECUS; ++e) {
    if (e > 0 && g_ecu_list[e].mode == g_ecu_list[0].mode) continue;
    if (handle_clear_dtc_command(g_ecu_list[e].mode) == 0) {
      printf("OBD2_ERROR : Error while clearing dtc\n");
      // "NORES", with the refusal's code when an ECU refused: the panel says why.
      char failure[STATUS_PKT_SIZE];
      if (clear_failure_reply(failure, sizeof failure) == 0)
        printf("OBD2_ERROR : Error while creating error packet.\n");
      else if (MQTT_Publish_Data(TOPIC_SLOT_RESP, failure) == 0)
        printf("OBD2_ERROR : Error while sending error packet.\n");
      return 0;
    }
    // Commands queued meanwhile wait; what they are owed goes out at once.
    wait_for_command(WAIT_BEFORE_CLEARED, /*through_commands=*/true);
    char packet[STATUS_PKT_SIZE];
    if (create_pkt_without_data(packet, protocol::TYP_OBD, protocol::CMD_CLEAR_DTC, 0,
                                protocol::ST_DTC_CLEARED) == 0) {
      printf("OBD2_ERROR : Error while creating dtc clear success packet.\n");
      return 0;
    }
    if (MQTT_Publish_Data(TOPIC_SLOT_RESP, packet) == 0) {
      printf("OBD2_ERROR : Error while sending sucess packet.\n");
      return 0;
    }
  }
  finish_command(obd_state::idle);
  return 1;
}

}  // namespace

int handle_received_cmd(int cmd) {
  switch (cmd) {
    case protocol::CMD_READ_DTC: return read_trouble_codes();
    case protocol::CMD_LIVE: return live_pass();
    case protocol::CMD_CLEAR_DTC: return clear_trouble_codes();
    case protocol::CMD_READINESS: return read_readiness();
    case protocol::CMD_FREEZE_FRAME: return read_freeze_frames();
    // Commands queued behind the reload follow the set-up.
    case protocol::CMD_RELOAD:
      begin_set_up(obd_state::config_load);
      return 1;
    // The idle commands, and every command without an action (its parse
    // line said what it was): the heartbeat goes on watching the ECU.
    default:
      finish_in_idle();
      return 1;
  }
}
