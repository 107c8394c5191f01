// Several service-01 PIDs in one request (J1979 allows six on CAN) and the
// split of the one answer into each PID's data bytes.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int MAX_PIDS_PER_REQUEST = 6;

// The number of data bytes J1979 gives the PID's answer; 0 when the length
// is not fixed (fuel trims 06 to 09 carry bank 3 or 4 only where it exists)
// or not known: such a PID is always asked alone.
size_t j1979_data_bytes(uint8_t pid);

struct pid_data {
  bool answered;
  size_t offset;  // into the payload given to split_multi_pid_answer
  size_t len;
};

// Splits a positive answer's payload (41, then PID and data for each PID the
// ECU supports, in any order) over the PIDs requested: out[i] for
// requested[i]. The number of PIDs answered, or -1 when the payload cannot be
// read that way (another service, a byte where a PID should be that was not
// asked for or came twice, data cut short).
int split_multi_pid_answer(const uint8_t* payload, size_t payload_len, const uint8_t* requested,
                           int count, pid_data* out);
