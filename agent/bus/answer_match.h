// Which received frames answer which request: a positive response carries the
// request's SID + 0x40 (and its PID or InfoType where the service has one), a
// negative response 0x7F and the request's SID.
#pragma once

#include <linux/can.h>

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t NEGATIVE_RESPONSE_SID = 0x7F;
inline constexpr uint8_t NRC_RESPONSE_PENDING = 0x78;

inline constexpr int MAX_KEY_PARAMETERS = 6;  // J1979: up to six PIDs in one request

// What the answer to one request must echo.
struct request_key {
  uint8_t sid;
  // PIDs or InfoType the answer may begin with (an ECU leaves out the PIDs
  // it lacks, so an answer to several begins with any of them); 0: the
  // service echoes none.
  int parameter_count;
  uint8_t parameters[MAX_KEY_PARAMETERS];
};

// The key of a single-frame request (protocol control byte, SID, parameter).
request_key key_of_request(const uint8_t* request, size_t request_len);

enum class frame_verdict {
  answer,        // positive response to the request (single frame)
  first_frame,   // first frame of a positive response
  refusal,       // negative response for the request's SID
  pending,       // negative response 0x78: the answer follows later
  foreign,       // a valid frame, but not for this request
  malformed,     // a single frame whose length the frame cannot hold
};

// Classifies a single or first frame (no reception under way) against the key.
frame_verdict classify_frame(const request_key& key, const struct can_frame& frame);
