#include "agent/obd/readiness.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "agent/bus/isotp_exchange.h"
#include "agent/ground/ecu_list.h"
#include "agent/obd/pid_answer.h"
#include "agent/obd/pid_catalogue.h"
#include "agent/obd/readiness_decode.h"

char readiness_json[READINESS_REPLY_SIZE];

namespace {

constexpr uint8_t PID_MONITORS_SINCE_CLEAR = 0x01;
constexpr uint8_t PID_MONITORS_THIS_CYCLE = 0x41;
constexpr auto PAUSE_AFTER_EACH = std::chrono::milliseconds(100);  // as between live requests
constexpr int MAX_READ_ECUS = 2 * MAX_ANSWERING_ECUS;               // of both modes

struct ecu_status {
  int mode;
  uint32_t response_id;
  readiness_status status;
};

struct vehicle_read {
  ecu_status ecus[MAX_READ_ECUS];
  int count;
  readiness_counter counters[COUNTER_COUNT];
};

ecu_answer s_answers[MAX_ANSWERING_ECUS];

readiness_status* status_of(vehicle_read& v, int mode, uint32_t id) {
  for (int i = 0; i < v.count; ++i)
    if (v.ecus[i].mode == mode && v.ecus[i].response_id == id) return &v.ecus[i].status;
  if (v.count == MAX_READ_ECUS) return nullptr;
  ecu_status& added = v.ecus[v.count++];
  added.mode = mode;
  added.response_id = id;
  clear_readiness(&added.status);
  return &added.status;
}

// Asks every listed ECU of the mode for the PID at once and takes each
// ECU's answer for it.
void ask_every_ecu(vehicle_read& v, int mode, uint8_t pid, int counter) {
  uint8_t request[8];
  prepare_request(request, 0x02, SID_CURRENT_DATA, pid);
  uint32_t expected[MAX_ECUS];
  int expected_count = listed_response_ids(mode, expected, MAX_ECUS);
  int count = 0;
  gather_obd2_answers(mode, request, sizeof request, expected, expected_count, s_answers,
                      MAX_ANSWERING_ECUS, &count, REQ_KIND_LIVE);
  pause_between_requests(PAUSE_AFTER_EACH);
  for (int i = 0; i < count; ++i) {
    const ecu_answer& a = s_answers[i];
    uint8_t data[PID_DATA_SIZE];
    size_t len = 0;
    if (a.result != exchange_result::answer ||
        !pid_answer_data(a.reply, a.reply_len, SID_CURRENT_DATA, pid, data, sizeof data, &len))
      continue;
    if (counter >= 0) {
      if (len < 2) continue;
      // calculate_physical_value reads the reply as length byte, 41, PID, data.
      uint8_t reply[3 + PID_DATA_SIZE] = {static_cast<uint8_t>(2 + len), 0x41, pid};
      memcpy(reply + 3, data, len);
      merge_counter(&v.counters[counter], calculate_physical_value(pid, reply, 3 + len));
      continue;
    }
    readiness_status* status = status_of(v, mode, a.response_id);
    if (status == nullptr) continue;
    if (pid == PID_MONITORS_SINCE_CLEAR) decode_pid01(data, len, status);
    if (pid == PID_MONITORS_THIS_CYCLE) decode_pid41(data, len, status);
  }
}

}  // namespace

char* handle_readiness_command() {
  memset(readiness_json, 0, sizeof readiness_json);
  static vehicle_read v;
  memset(&v, 0, sizeof v);
  int modes[2];
  const int mode_count = modes_of_list(modes);
  for (int m = 0; m < mode_count; ++m) {
    ask_every_ecu(v, modes[m], PID_MONITORS_SINCE_CLEAR, -1);
    ask_every_ecu(v, modes[m], PID_MONITORS_THIS_CYCLE, -1);
  }
  readiness_status vehicle;
  clear_readiness(&vehicle);
  int answering = 0;
  for (int i = 0; i < v.count; ++i) {
    if (!v.ecus[i].status.answered && !v.ecus[i].status.cycle_answered) continue;
    ++answering;
    merge_readiness(&vehicle, v.ecus[i].status);
  }
  if (answering == 0) {
    printf("OBD2_ERROR : No answer to the readiness requests.\n");
    return nullptr;
  }
  for (int m = 0; m < mode_count; ++m)
    for (int c = 0; c < COUNTER_COUNT; ++c) ask_every_ecu(v, modes[m], counter_pid(static_cast<counter_id>(c)), c);
  if (!build_readiness_reply(vehicle, answering, v.counters, readiness_json, sizeof readiness_json)) {
    printf("OBD2_ERROR : Readiness reply does not fit.\n");
    memset(readiness_json, 0, sizeof readiness_json);
    return nullptr;
  }
  printf("readiness json: %s\n", readiness_json);
  return readiness_json;
}
