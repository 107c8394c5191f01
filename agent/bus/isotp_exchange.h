// One OBD request and its single- or multi-frame answers (ISO 15765-2),
// timed as ISO 15765-4 asks.
#pragma once

#include <chrono>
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

// What an exchange gave; the numbers are the ones the exchange has always used.
enum class exchange_result {
  answer = 0,      // a positive answer
  no_answer = -1,  // none usable: silence, a broken or unfinished answer, a failed bus
  refusal = -2,    // a negative response (the frame as received)
};

// Where detection found the ECUs; the numbers are the ones detection has always used.
enum class detection_result {
  none = 0,        // no ECU answered
  on_11bit = 1,    // ECUs answer on 11-bit identifiers
  on_29bit = 2,    // ECUs answer on 29-bit identifiers
  refusal = -2,    // ECUs are there but refused the request
};

// One ECU's answer to a request that every ECU may answer.
struct ecu_answer {
  uint32_t response_id;    // without the extended-frame flag
  exchange_result result;  // no_answer: a broken or unfinished answer
  int pending;             // "response pending" answers it sent first
  size_t reply_len;
  uint8_t reply[REPLY_BUFFER_SIZE];  // the reply layout: length byte, then the answer
};

// The clock of the exchanges and of the pauses between requests: deadlines
// count in its microseconds, and every wait for a frame and every pause goes
// through it, so that tests can put a clock of their own in its place.
struct exchange_clock {
  long long (*now_us)();  // monotonic
  // 1 once the socket has something to read, 0 when wait_us passed first
  // (or a signal came), -1 when the wait failed (errno says why).
  int (*wait_readable)(int socket_fd, long long wait_us);
  void (*pause_us)(long long us);
};
extern exchange_clock g_exchange_clock;

// The pause a service leaves between two requests, on the exchange's clock.
void pause_between_requests(std::chrono::milliseconds pause);

// Writes byte0, sid, byte2 and five fill bytes into the 8-byte request; 1.
int prepare_request(uint8_t* request, uint8_t byte0, uint8_t sid, uint8_t byte2);

// answer: in reply (length byte first, response SID at index 1);
// no_answer: none usable; refusal: negative response (frame as received).
// The first ECU of the mode to answer is taken.
exchange_result send_obd2_request(int mode, const uint8_t* request, size_t request_len,
                                  uint8_t* reply, size_t* reply_len, int request_kind);
// The same, taking only the answer of the ECU with this response identifier
// (ANY_ECU: the first to answer); the others' frames are dropped.
exchange_result send_obd2_request_to(int mode, uint32_t response_id, const uint8_t* request,
                                     size_t request_len, uint8_t* reply, size_t* reply_len,
                                     int request_kind);
// Sends the request once and keeps the answer of each ECU in `expected`
// (expected_count 0: of every ECU of the mode) that arrives within the wait,
// in order of their first frames; the wait ends early once every ECU of
// `expected` has answered. True when the request went out, false when it
// could not be sent or the bus failed.
bool gather_obd2_answers(int mode, const uint8_t* request, size_t request_len,
                         const uint32_t* expected, int expected_count, ecu_answer* answers,
                         int max_answers, int* answer_count, int request_kind);

// Where the ECUs answer; the reply is the primary's (lowest response identifier).
detection_result detect_mode(const uint8_t* request, size_t request_len, uint8_t* reply,
                             size_t* reply_len);
// As detect_mode, keeping the answer of every ECU that answered within the
// wait, lowest response identifier first.
detection_result detect_ecus(const uint8_t* request, size_t request_len, ecu_answer* answers,
                             int max_answers, int* answer_count);
