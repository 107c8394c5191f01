#include "agent/obd/supported_pid_probe.h"

#include <cstdio>

#include "agent/bus/isotp_exchange.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/messaging/status_packet.h"
#include "agent/obd/ecu_info_file.h"
#include "agent/obd/pid_catalogue.h"
#include "common/protocol.h"

namespace {

constexpr uint8_t SID_CURRENT_DATA = 0x01;

int probe_pid(int mode, uint8_t pid) {
  uint8_t request[8];
  prepare_request(request, 0x02, SID_CURRENT_DATA, pid);
  static uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  int result = send_obd2_request(mode, request, sizeof request, reply, &reply_len,
                                 REQ_KIND_PID_PROBE);
  return result == 0 && reply_len > 0 ? 1 : 0;
}

void print_availability(int result) {
  printf("\nPID Availability:\n[");
  for (int i = 0; i < num_pids; ++i) printf(i == 0 ? "%d" : ",%d", g_pid_availability[i]);
  printf("]\n====================\nreturning l_status : %d\n===================\n", result);
}

}  // namespace

int get_supported_pid_list(int mode) {
  for (int& flag : g_pid_availability) flag = 0;
  int result = 1;
  printf("Checking supported PIDs one by one...\n");
  for (int i = 0; i < num_pids; ++i) {
    uint8_t pid = pids[i].pid_number;
    g_pid_availability[i] = probe_pid(mode, pid);
    printf(g_pid_availability[i] ? "PID 0x%02X → AVAILABLE \n" : "PID 0x%02X → NOT AVAILABLE \n",
           pid);
  }
  print_availability(result);
  char packet[STATUS_PKT_SIZE];
  if (create_pkt_without_data(packet, protocol::TYP_OBD, protocol::CMD_STATUS, 0,
                              protocol::ST_GOTPID) == 0 ||
      MQTT_Publish_Data(TOPIC_SLOT_RESP, packet) == 0) {
    printf("OBD2_ERROR : Error while publishing PID STATUS packet\n");
    result = 0;
  }
  return result;
}
