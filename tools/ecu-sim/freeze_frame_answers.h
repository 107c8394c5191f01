// Service 02 (freeze frame 0) and what clearing the codes does to the
// monitor status of PIDs 01 and 41.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/ecu-sim/obd_answers.h"

// `request`: 02, then PID and frame pairs. Frame 0 only; PID 02 answers 00 00
// once the codes were cleared. An ECU whose scenario has no freeze frame
// does not know the service (7F 02 11).
obd_answer freeze_frame_data(const ecu_scenario& ecu, const ecu_memory& memory,
                             const std::vector<uint8_t>& request);
// After a clear: PID 01 with the lamp off and no codes, and for PIDs 01 and
// 41 every supported monitor not complete.
void reset_monitor_bytes(uint8_t pid, std::vector<uint8_t>* value);
