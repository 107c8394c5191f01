// One OBD request and its single- or multi-frame answers (ISO 15765-2),
// timed as ISO 15765-4 asks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/ground/ecu_list.h"  // ANY_ECU

inline constexpr size_t REPLY_BUFFER_SIZE = 4096;  // every reply buffer holds at least this

// Request kinds: they choose the wait for the first answer.
inline constexpr int REQ_KIND_DTC_READ = 1;      // 1 s
inline constexpr int REQ_KIND_LIVE = 2;          // 100 ms
inline constexpr int REQ_KIND_DTC_CLEAR = 4;     // 1 s
inline constexpr int REQ_KIND_VEHICLE_INFO = 7;  // 1 s
inline constexpr int REQ_KIND_PID_PROBE = 11;    // 100 ms
inline constexpr int REQ_KIND_MODE_DETECT = 12;  // 100 ms

// 11-bit answers come from 0x7E8 to 0x7EF: at most eight ECUs per request.
inline constexpr int MAX_ANSWERING_ECUS = 8;

// One ECU's answer to a request that every ECU may answer.
struct ecu_answer {
  uint32_t response_id;  // without the extended-frame flag
  int result;            // 0: answer, -2: negative response, -1: broken or unfinished answer
  int pending;           // "response pending" answers it sent first
  size_t reply_len;
  uint8_t reply[REPLY_BUFFER_SIZE];  // the reply layout: length byte, then the answer
};

// Monotonic microsecond clock of the exchange's deadlines; tests may replace it.
using exchange_clock = long long (*)();
extern exchange_clock g_exchange_clock_us;

// Writes byte0, sid, byte2 and five fill bytes into the 8-byte request; 1.
int prepare_request(uint8_t* request, uint8_t byte0, uint8_t sid, uint8_t byte2);

// 0: answer in reply (length byte first, response SID at index 1);
// -1: no usable answer; -2: negative response (frame as received).
// The first ECU of the mode to answer is taken.
int send_obd2_request(int mode, const uint8_t* request, size_t request_len, uint8_t* reply,
                      size_t* reply_len, int request_kind);
// The same, taking only the answer of the ECU with this response identifier
// (ANY_ECU: the first to answer); the others' frames are dropped.
int send_obd2_request_to(int mode, uint32_t response_id, const uint8_t* request,
                         size_t request_len, uint8_t* reply, size_t* reply_len, int request_kind);
// Sends the request once and keeps the answer of each ECU in `expected`
// (expected_count 0: of every ECU of the mode) that arrives within the wait,
// in order of their first frames; the wait ends early once every ECU of
// `expected` has answered. 1 when the request went out, -1 when it could not
// be sent or the bus failed.
int gather_obd2_answers(int mode, const uint8_t* request, size_t request_len,
                        const uint32_t* expected, int expected_count, ecu_answer* answers,
                        int max_answers, int* answer_count, int request_kind);

// 1: ECU answers on 11-bit identifiers, 2: on 29-bit, -2: negative response, 0: none.
// The reply is the primary's (lowest response identifier).
int detect_mode(const uint8_t* request, size_t request_len, uint8_t* reply, size_t* reply_len);
// As detect_mode, keeping the answer of every ECU that answered within the
// wait, lowest response identifier first.
int detect_ecus(const uint8_t* request, size_t request_len, ecu_answer* answers, int max_answers,
                int* answer_count);
