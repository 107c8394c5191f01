#include "agent/ground/ecu_list.h"

#include <cstdio>

ecu_entry g_ecu_list[MAX_ECUS];
int32_t g_ecu_count = 0;

void record_detected_ecus(const uint32_t* response_ids, int count, int mode) {
  if (count <= 0) return;
  int kept = 0;
  for (int i = 0; i < count && kept < MAX_ECUS; ++i) {
    g_ecu_list[kept].mode = mode;
    g_ecu_list[kept].response_id = response_ids[i];
    printf("OBD2_INFO : ECU 0x%X answers%s\n", response_ids[i],
           kept == 0 ? " (primary)" : "");
    ++kept;
  }
  g_ecu_count = kept;
}

uint32_t primary_response_id(int mode) {
  if (g_ecu_count <= 0 || g_ecu_list[0].mode != mode) return ANY_ECU;
  return g_ecu_list[0].response_id;
}

int listed_response_ids(int mode, uint32_t* ids, int max_ids) {
  int n = 0;
  for (int i = 0; i < g_ecu_count && i < MAX_ECUS && n < max_ids; ++i)
    if (g_ecu_list[i].mode == mode && g_ecu_list[i].response_id != ANY_ECU)
      ids[n++] = g_ecu_list[i].response_id;
  return n;
}

int modes_of_list(int modes[2]) {
  int n = 0;
  for (int e = 0; e < g_ecu_count && e < MAX_ECUS; ++e) {
    int mode = g_ecu_list[e].mode;
    if (n == 0 || (modes[0] != mode && n < 2)) modes[n++] = mode;
  }
  return n;
}

namespace {

struct answer_timing {
  int32_t mode;
  uint32_t response_id;
  long long longest_us;
};

answer_timing s_timings[MAX_TIMED_ECUS];
int s_timing_count = 0;

}  // namespace

void note_answer_time(int mode, uint32_t response_id, long long us) {
  if (response_id == ANY_ECU || us <= 0) return;
  if (us > MAX_ANSWER_TIME_US) us = MAX_ANSWER_TIME_US;
  for (int i = 0; i < s_timing_count; ++i) {
    answer_timing& t = s_timings[i];
    if (t.mode != mode || t.response_id != response_id) continue;
    if (us > t.longest_us) t.longest_us = us;
    return;
  }
  if (s_timing_count < MAX_TIMED_ECUS) s_timings[s_timing_count++] = {mode, response_id, us};
}

long long answer_time_us(int mode, uint32_t response_id) {
  long long longest = 0;
  for (int i = 0; i < s_timing_count; ++i) {
    const answer_timing& t = s_timings[i];
    if (t.mode == mode && (response_id == ANY_ECU || t.response_id == response_id) &&
        t.longest_us > longest)
      longest = t.longest_us;
  }
  return longest;
}

void forget_answer_times() { s_timing_count = 0; }
