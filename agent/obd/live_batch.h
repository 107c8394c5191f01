// Reading service-01 PIDs of the primary ECU with up to six PIDs a request
// (the live pass, with the same pause after each request as one PID a
// request has, and the supported-PID probe, without pause).
//
// What is learnt of each ECU, per addressing mode:
// - A refused shared request is asked again one PID a request. The PIDs
//   refused or silent alone are ones the ECU lacks: they leave the shared
//   requests, which go on for the rest. Only when every PID of a refused
//   request answers alone does the ECU count as refusing shared requests,
//   and is asked one PID a request.
// - A shared request left unanswered is asked once more (a slow ECU's answer
//   may only have come late) before its PIDs are asked alone.
// - An answer that cannot be split makes the ECU be asked one PID a request.
// - A PID left out of a shared answer but answered alone is asked alone; one
//   left out and silent alone too is one the ECU lacks, and is not asked.
// Every RETRY_PASSES live passes this is all tried afresh, as the vehicle on
// the connector may have changed.
//
// Which PIDs the ECU supports at all comes from the supported-PID probe: a
// live pass asks only those of the chosen sensors, and shows the others as
// not answered ("--"), without asking them. It is kept until the next probe.
#pragma once

#include <chrono>
#include <cstdint>

#include "agent/obd/pid_answer.h"  // PID_DATA_SIZE

inline constexpr int LIVE_BATCH_RETRY_PASSES = 50;
inline constexpr int PID_SPACE = 256;

// One PID's answer: its data bytes.
struct pid_reading {
  bool got;
  uint8_t len;
  uint8_t data[PID_DATA_SIZE];
};

struct batch_options {
  int request_kind;                 // the exchange's request kind
  std::chrono::milliseconds pause;  // after each request
};

// Reads each of the `count` PIDs once from the primary ECU of the mode;
// readings[pid] for each of them (the others are left as they were).
void read_pids_batched(int mode, const uint8_t* pid_list, int count, const batch_options& options,
                       pid_reading* readings);

// values[i] and answered[i] for supported_pids[i] (a PID listed twice is
// asked once; a PID the probe found unsupported is not asked).
void read_live_batched(int mode, float* values, bool* answered);

// The probe's finding for the primary ECU of the mode: supported[pid].
void set_probed_support(int mode, const bool* supported);
// Whether the last probe of the mode found the PID unsupported (false
// before any probe).
bool probed_unsupported(int mode, uint8_t pid);

// Forgets what was learnt of the ECUs, their support too (tests; a new vehicle).
void reset_live_batching();
