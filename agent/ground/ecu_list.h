// The ECUs of the vehicle: every ECU that answered detection, with its
// addressing mode and response identifier. The primary ECU, the one with the
// lowest response identifier (normally the engine ECU, 0x7E8), serves live
// data, the vehicle information and the PID probe; DTC read and clear ask
// them all.
#pragma once

#include <cstdint>

inline constexpr int MAX_ECUS = 32;

// Response identifier meaning "whichever ECU of the mode answers".
inline constexpr uint32_t ANY_ECU = 0;

struct ecu_entry {
  int32_t mode;          // 1: 11-bit identifiers, 2: 29-bit identifiers
  uint32_t response_id;  // where its answers come from; 0: not known (any ECU of the mode)
};

// Every ECU that answered detection, lowest response identifier first:
// entry 0 is the primary ECU.
extern ecu_entry g_ecu_list[MAX_ECUS];
extern int32_t g_ecu_count;

// Replaces the list with the ECUs that answered (their response identifiers,
// sorted) on the mode; an empty detection leaves the list as it was.
void record_detected_ecus(const uint32_t* response_ids, int count, int mode);
// The primary's response identifier when it uses this mode, else ANY_ECU.
uint32_t primary_response_id(int mode);
// The response identifiers of the listed ECUs of the mode; their number.
int listed_response_ids(int mode, uint32_t* ids, int max_ids);
// Each addressing mode of the list once, in list order (detection lists ECUs
// of one mode); their number, 0 to 2.
int modes_of_list(int modes[2]);

// How long each ECU takes to start its answers, learned from the exchanges:
// the longest time seen (bounded by MAX_ANSWER_TIME_US), per addressing mode
// and response identifier. Requests to a slow ECU wait for it accordingly.
inline constexpr long long MAX_ANSWER_TIME_US = 1000000;
inline constexpr int MAX_TIMED_ECUS = 32;  // more ECUs keep the default wait
// Notes that the ECU took `us` to start an answer.
void note_answer_time(int mode, uint32_t response_id, long long us);
// The longest time noted for the ECU; ANY_ECU: for any ECU of the mode; 0 when none.
long long answer_time_us(int mode, uint32_t response_id);
// Forgets every time noted (a new detection measures them afresh).
void forget_answer_times();
