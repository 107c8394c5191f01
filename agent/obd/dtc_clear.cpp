#include "agent/obd/dtc_clear.h"

#include <cjson/cJSON.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "agent/bus/isotp_exchange.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/config.h"
#include "agent/ground/ecu_list.h"
#include "common/protocol.h"

namespace {

constexpr uint8_t SID_CLEAR_DTC = 0x04;
constexpr uint8_t NRC_BUSY_REPEAT_REQUEST = 0x21;
constexpr int MAX_BUSY_RETRIES = 5;     // request sent at most 6 times to a busy ECU
constexpr int MAX_SILENT_RETRIES = 2;   // and at most 3 times (about 3.6 s) to a silent one
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(300);

ecu_answer s_answers[MAX_ANSWERING_ECUS];
int s_refusal = 0;  // of the last clear, for the panel

void print_answer(const ecu_answer& answer) {
  log_debug("RESPONSE FOR CLEAR DTC : \n");
  for (size_t i = 0; i < answer.reply_len; ++i) log_debug("[%02x] ", answer.reply[i]);
  log_debug("\n\n");
}

bool in_list(const uint32_t* ids, int count, uint32_t id) {
  for (int i = 0; i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}

enum class round_outcome { failed, busy, silent };

// One round's answers: confirmations are added to `confirmed`; a refusal, or
// an ECU that said "response pending" and then gave no answer, fails the clear.
round_outcome take_answers(int count, uint32_t* confirmed, int* confirmed_count) {
  round_outcome outcome = round_outcome::silent;
  for (int i = 0; i < count; ++i) {
    const ecu_answer& a = s_answers[i];
    print_answer(a);
    if (a.result == exchange_result::answer) {
      if (!in_list(confirmed, *confirmed_count, a.response_id))
        confirmed[(*confirmed_count)++] = a.response_id;
      printf("OBD2: ECU 0x%X confirmed the clearing.\n", a.response_id);
    } else if (a.result == exchange_result::refusal && a.reply_len >= 4 &&
               a.reply[3] == NRC_BUSY_REPEAT_REQUEST) {
      printf("OBD2: ECU busy clearing DTCs (NRC=0x21). Retrying...\n");
      outcome = round_outcome::busy;
    } else if (a.result == exchange_result::refusal) {
      s_refusal = a.reply_len >= 4 ? a.reply[3] : 0;
      printf("OBD2: Negative Response. NRC=0x%02X\n", s_refusal);
      return round_outcome::failed;
    } else if (a.pending > 0) {
      printf("OBD2: ECU 0x%X gave no answer after \"response pending\". Clear DTC failed.\n",
             a.response_id);
      return round_outcome::failed;
    }
  }
  return outcome;
}

bool all_confirmed(const uint32_t* expected, int expected_count, const uint32_t* confirmed,
                   int confirmed_count) {
  if (expected_count == 0) return confirmed_count > 0;
  for (int i = 0; i < expected_count; ++i)
    if (!in_list(confirmed, confirmed_count, expected[i])) return false;
  return true;
}

}  // namespace

// The request goes to every listed ECU at once; the clearing is confirmed
// once each of them has confirmed it. "Response pending" (0x78) is waited
// out inside the exchange; "busy, repeat request" (0x21) sends the request
// again, 300 ms later, at most five times.
int handle_clear_dtc_command(int mode) {
  s_refusal = 0;
  uint8_t request[8];
  prepare_request(request, 0x01, SID_CLEAR_DTC, static_cast<uint8_t>(g_can_padding & 0xFF));
  uint32_t expected[MAX_ECUS];
  int expected_count = listed_response_ids(mode, expected, MAX_ECUS);
  uint32_t confirmed[MAX_ANSWERING_ECUS + MAX_ECUS];
  int confirmed_count = 0;
  int busy_retries = 0;
  int silent_retries = 0;
  for (;;) {
    int count = 0;
    gather_obd2_answers(mode, request, sizeof request, expected, expected_count, s_answers,
                        MAX_ANSWERING_ECUS, &count, REQ_KIND_DTC_CLEAR);
    round_outcome outcome = take_answers(count, confirmed, &confirmed_count);
    if (outcome == round_outcome::failed) return 0;
    if (all_confirmed(expected, expected_count, confirmed, confirmed_count)) {
      printf("OBD2: DTCs cleared successfully.\n");
      return 1;
    }
    if (outcome == round_outcome::busy) {
      if (++busy_retries > MAX_BUSY_RETRIES) {
        printf("OBD2: Retry limit reached. Clear DTC failed.\n");
        s_refusal = NRC_BUSY_REPEAT_REQUEST;
        return 0;
      }
    } else if (++silent_retries > MAX_SILENT_RETRIES) {
      printf("OBD2: No response to Clear DTC request. Clear DTC failed.\n");
      return 0;
    }
    pause_between_requests(RETRY_PAUSE);
  }
}

int last_clear_refusal() { return s_refusal; }

bool clear_failure_reply(char* out, size_t out_size) {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, protocol::KEY_TYP, protocol::TYP_OBD);
  cJSON_AddNumberToObject(root, protocol::KEY_CMD, protocol::CMD_CLEAR_DTC);
  cJSON_AddNumberToObject(root, protocol::KEY_ERROR, 1);
  cJSON* data = cJSON_AddObjectToObject(root, protocol::KEY_DATA);
  cJSON_AddStringToObject(data, protocol::KEY_MSG, protocol::ST_NORES);
  if (s_refusal != 0) cJSON_AddNumberToObject(data, protocol::KEY_NRC, s_refusal);
  char* text = cJSON_PrintUnformatted(root);
  cJSON_Delete(root);
  bool fits = text != nullptr && out != nullptr && strlen(text) < out_size;
  if (fits) snprintf(out, out_size, "%s", text);
  cJSON_free(text);
  return fits;
}
