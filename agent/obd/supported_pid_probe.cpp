#include "agent/obd/supported_pid_probe.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "agent/bus/isotp_exchange.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/ecu_list.h"
#include "agent/ground/status_publisher.h"
#include "agent/obd/ecu_info_file.h"
#include "agent/obd/live_batch.h"
#include "agent/obd/pid_catalogue.h"
#include "common/protocol.h"

namespace {

constexpr uint8_t SID_CURRENT_DATA = 0x01;
constexpr int BITMAP_SPAN = 0x20;      // PIDs one "PIDs supported" answer covers
constexpr int LAST_BITMAP_PID = 0x60;  // covers 0x61 to 0x80, past the catalogue's last PID
constexpr size_t BITMAP_ANSWER_LEN = 6;  // 41, the bitmap PID, four bytes

// The ECU's "PIDs supported" answers (01 00, 01 20, ...), as far as each
// announces the next; false when one of them is missing, so that every PID
// is then asked for instead. Asking only the announced PIDs spares the
// wait of each PID the ECU leaves unanswered.
bool read_supported_bitmaps(int mode, bool supported[PID_SPACE]) {
  for (int i = 0; i < PID_SPACE; ++i) supported[i] = false;
  static uint8_t reply[REPLY_BUFFER_SIZE];
  for (int base = 0; base <= LAST_BITMAP_PID; base += BITMAP_SPAN) {
    uint8_t request[8];
    prepare_request(request, 0x02, SID_CURRENT_DATA, static_cast<uint8_t>(base));
    size_t reply_len = 0;
    exchange_result result = send_obd2_request_to(mode, primary_response_id(mode), request,
                                                  sizeof request, reply, &reply_len,
                                                  REQ_KIND_PID_PROBE);
    if (result != exchange_result::answer || reply_len < BITMAP_ANSWER_LEN + 1 ||
        reply[0] < BITMAP_ANSWER_LEN) {
      printf("OBD2 WARN: no answer to supported PIDs %02X, every PID is asked\n", base);
      return false;
    }
    uint32_t bits = static_cast<uint32_t>(reply[3]) << 24 | static_cast<uint32_t>(reply[4]) << 16 |
                    static_cast<uint32_t>(reply[5]) << 8 | reply[6];
    for (int k = 1; k <= BITMAP_SPAN; ++k) supported[base + k] = (bits >> (BITMAP_SPAN - k)) & 1u;
    if (!supported[base + BITMAP_SPAN]) break;  // no further bitmap announced
  }
  return true;
}

void print_availability(int result) {
  log_debug("\nPID Availability:\n[");
  for (int i = 0; i < num_pids; ++i) log_debug(i == 0 ? "%d" : ",%d", g_pid_availability[i]);
  log_debug("]\n====================\nreturning l_status : %d\n===================\n", result);
}

}  // namespace

int get_supported_pid_list(int mode) {
  for (int& flag : g_pid_availability) flag = 0;
  int result = 1;
  static bool announced[PID_SPACE];
  bool bitmaps = read_supported_bitmaps(mode, announced);
  printf("Checking supported PIDs one by one...\n");
  // A new ECU: how it takes shared requests is learnt afresh, here first.
  reset_live_batching();
  uint8_t asked[PID_SPACE];
  int asked_count = 0;
  for (int i = 0; i < num_pids; ++i)
    if (!bitmaps || announced[pids[i].pid_number]) asked[asked_count++] = pids[i].pid_number;
  static pid_reading readings[PID_SPACE];
  memset(readings, 0, sizeof readings);
  read_pids_batched(mode, asked, asked_count, {REQ_KIND_PID_PROBE, std::chrono::milliseconds(0)},
                    readings);
  static bool supported[PID_SPACE];
  memset(supported, 0, sizeof supported);
  for (int i = 0; i < num_pids; ++i) {
    uint8_t pid = pids[i].pid_number;
    g_pid_availability[i] = readings[pid].got ? 1 : 0;
    supported[pid] = readings[pid].got;
    log_debug(g_pid_availability[i] ? "PID 0x%02X → AVAILABLE \n" : "PID 0x%02X → NOT AVAILABLE \n",
              pid);
  }
  set_probed_support(mode, supported);
  print_availability(result);
  if (report_status_word(protocol::CMD_STATUS, 0, protocol::ST_GOTPID) == 0) {
    printf("OBD2_ERROR : Error while publishing PID STATUS packet\n");
    result = 0;
  }
  return result;
}
