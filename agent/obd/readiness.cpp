#include "agent/obd/readiness.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "agent/core/obd_thread.h"
#include "agent/obd/pid_answer.h"
#include "agent/obd/pid_catalogue.h"
#include "agent/obd/readiness_decode.h"

char readiness_json[READINESS_REPLY_SIZE];

namespace {

constexpr uint8_t PID_MONITORS_SINCE_CLEAR = 0x01;
constexpr uint8_t PID_MONITORS_THIS_CYCLE = 0x41;
constexpr auto PAUSE_AFTER_EACH = std::chrono::milliseconds(100);  // as between live requests

bool read_and_pause(int mode, uint8_t pid, uint8_t* data, size_t* len) {
  bool answered = read_pid(mode, SID_CURRENT_DATA, pid, data, PID_DATA_SIZE, len);
  std::this_thread::sleep_for(PAUSE_AFTER_EACH);
  return answered;
}

// One ECU's monitors; its counters folded into the vehicle's.
readiness_status read_ecu(int mode, readiness_counter counters[COUNTER_COUNT]) {
  readiness_status ecu;
  clear_readiness(&ecu);
  uint8_t data[PID_DATA_SIZE];
  size_t len = 0;
  if (read_and_pause(mode, PID_MONITORS_SINCE_CLEAR, data, &len)) decode_pid01(data, len, &ecu);
  if (read_and_pause(mode, PID_MONITORS_THIS_CYCLE, data, &len)) decode_pid41(data, len, &ecu);
  if (!ecu.answered && !ecu.cycle_answered) return ecu;  // nothing more to ask a silent ECU
  for (int c = 0; c < COUNTER_COUNT; ++c) {
    uint8_t pid = counter_pid(static_cast<counter_id>(c));
    if (!read_and_pause(mode, pid, data, &len) || len < 2) continue;
    // calculate_physical_value reads the reply as length byte, 41, PID, data.
    uint8_t reply[3 + PID_DATA_SIZE] = {static_cast<uint8_t>(2 + len), 0x41, pid};
    memcpy(reply + 3, data, len);
    merge_counter(&counters[c], calculate_physical_value(pid, reply, 3 + len));
  }
  return ecu;
}

}  // namespace

char* handle_readiness_command() {
  memset(readiness_json, 0, sizeof readiness_json);
  readiness_status vehicle;
  clear_readiness(&vehicle);
  readiness_counter counters[COUNTER_COUNT] = {};
  int answering = 0;
  for (int e = 0; e < g_ecu_count && e < MAX_ECUS; ++e) {
    readiness_status ecu = read_ecu(g_ecu_list[e].mode, counters);
    if (!ecu.answered && !ecu.cycle_answered) continue;
    ++answering;
    merge_readiness(&vehicle, ecu);
  }
  if (answering == 0) {
    printf("OBD2_ERROR : No answer to the readiness requests.\n");
    return nullptr;
  }
  if (!build_readiness_reply(vehicle, answering, counters, readiness_json, sizeof readiness_json)) {
    printf("OBD2_ERROR : Readiness reply does not fit.\n");
    memset(readiness_json, 0, sizeof readiness_json);
    return nullptr;
  }
  printf("readiness json: %s\n", readiness_json);
  return readiness_json;
}
