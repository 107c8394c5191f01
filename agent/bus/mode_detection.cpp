// Which identifiers the ECUs answer on: 11-bit first, then 29-bit. Every ECU
// answering within the wait is kept, so a vehicle with an engine and a
// transmission ECU is known as such.
#include <algorithm>
#include <cstring>

#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "agent/ground/ecu_list.h"

namespace {

// Answers and refusals, lowest response identifier first; broken answers dropped.
int keep_answered(ecu_answer* answers, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (answers[i].result != exchange_result::no_answer) {
      if (kept != i) memcpy(&answers[kept], &answers[i], sizeof answers[i]);
      ++kept;
    }
  std::sort(answers, answers + kept,
            [](const ecu_answer& a, const ecu_answer& b) { return a.response_id < b.response_id; });
  return kept;
}

detection_result outcome_of(int mode, const ecu_answer* answers, int count) {
  for (int i = 0; i < count; ++i)
    if (answers[i].result == exchange_result::answer)
      return mode == ADDR_MODE_29BIT ? detection_result::on_29bit : detection_result::on_11bit;
  return count > 0 ? detection_result::refusal : detection_result::none;
}

// Each mode in turn, 11-bit first. A heartbeat (`listed`) ends a mode's
// wait once every listed ECU of it has answered; a detection waits the whole
// window for whichever ECUs there are.
detection_result find_ecus(const uint8_t* request, size_t request_len, ecu_answer* answers,
                           int max_answers, int* answer_count, bool listed) {
  *answer_count = 0;
  for (int mode : {ADDR_MODE_11BIT, ADDR_MODE_29BIT}) {
    int count = 0;
    uint32_t expected[MAX_ANSWERING_ECUS];
    int expected_count = listed ? listed_response_ids(mode, expected, MAX_ANSWERING_ECUS) : 0;
    gather_obd2_answers(mode, request, request_len, expected, expected_count, answers, max_answers,
                        &count, REQ_KIND_MODE_DETECT);
    count = keep_answered(answers, count);
    // None of the listed ECUs: another vehicle's may be there.
    if (count == 0 && expected_count > 0) {
      gather_obd2_answers(mode, request, request_len, nullptr, 0, answers, max_answers, &count,
                          REQ_KIND_MODE_DETECT);
      count = keep_answered(answers, count);
    }
    // An ECU that refuses on 11-bit is there: asking on 29-bit would only hide that.
    if (count > 0) {
      *answer_count = count;
      return outcome_of(mode, answers, count);
    }
  }
  return detection_result::none;
}

}  // namespace

// The vehicle on the connector may be another one: the answer times of the
// last one are forgotten, and this detection's answers measure them afresh.
detection_result detect_ecus(const uint8_t* request, size_t request_len, ecu_answer* answers,
                             int max_answers, int* answer_count) {
  forget_answer_times();
  return find_ecus(request, request_len, answers, max_answers, answer_count, false);
}

detection_result detect_mode(const uint8_t* request, size_t request_len, uint8_t* reply,
                             size_t* reply_len) {
  static ecu_answer answers[MAX_ANSWERING_ECUS];
  int count = 0;
  detection_result result = find_ecus(request, request_len, answers, MAX_ANSWERING_ECUS, &count, true);
  *reply_len = 0;
  if (result == detection_result::none) return result;
  // The primary's answer: the lowest identifier that answered, else the lowest that refused.
  const ecu_answer* primary = &answers[0];
  for (int i = 0; i < count; ++i)
    if (answers[i].result == exchange_result::answer) {
      primary = &answers[i];
      break;
    }
  memcpy(reply, primary->reply, primary->reply_len);
  *reply_len = primary->reply_len;
  return result;
}
