// One OBD request and its single- or multi-frame answer (ISO 15765-2).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t REPLY_BUFFER_SIZE = 4096;  // every reply buffer holds at least this

// Request kinds: they choose the wait for each frame.
inline constexpr int REQ_KIND_DTC_READ = 1;      // 10 s
inline constexpr int REQ_KIND_LIVE = 2;          // 100 ms
inline constexpr int REQ_KIND_DTC_CLEAR = 4;     // 10 s
inline constexpr int REQ_KIND_VEHICLE_INFO = 7;  // 10 s
inline constexpr int REQ_KIND_PID_PROBE = 11;    // 100 ms
inline constexpr int REQ_KIND_MODE_DETECT = 12;  // 100 ms

// Microsecond wall clock that measures how long a reception has lasted;
// tests replace it to step time without waiting.
using exchange_clock = long long (*)();
extern exchange_clock g_exchange_clock_us;

// Writes byte0, sid, byte2 and five fill bytes into the 8-byte request; 1.
int prepare_request(uint8_t* request, uint8_t byte0, uint8_t sid, uint8_t byte2);

// 0: answer in reply (length byte first, response SID at index 1);
// -1: no usable answer; -2: negative response (frame as received).
int send_obd2_request(int mode, const uint8_t* request, size_t request_len, uint8_t* reply,
                      size_t* reply_len, int request_kind);

// 1: ECU answers on 11-bit identifiers, 2: on 29-bit, -2: negative response, 0: none.
int detect_mode(const uint8_t* request, size_t request_len, uint8_t* reply, size_t* reply_len);
