// Several service-01 PIDs in one request (J1979 allows six on CAN) and the
// split of the one answer into each PID's data bytes.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int MAX_PIDS_PER_REQUEST = 6;

// The number of data bytes J1979 gives the PID's answer; 0 when the length
// is not fixed (fuel trims 06 to 09: one byte, two where the engine has
// bank 3 or 4) or not known.
size_t j1979_data_bytes(uint8_t pid);
// Whether an answer of the PID can be read out of a shared answer: its
// length is fixed or one of two (the fuel trims).
bool known_data_length(uint8_t pid);

struct pid_data {
  bool answered;
  size_t offset;  // into the payload given to split_multi_pid_answer
  size_t len;
};

// Splits a positive answer's payload (41, then PID and data for each PID the
// ECU supports, in any order) over the PIDs requested (at most six): out[i]
// for requested[i]. The number of PIDs answered; -1 when the payload cannot
// be read that way (another service, a byte where a PID should be that was
// not asked for or came twice, data cut short); -2 when it can be read in
// more than one way (a fuel trim's second byte that could as well be the
// next PID). Nothing is marked answered unless the result is 0 or more.
int split_multi_pid_answer(const uint8_t* payload, size_t payload_len, const uint8_t* requested,
                           int count, pid_data* out);
