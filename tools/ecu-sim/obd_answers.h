// What one simulated ECU answers to one OBD request.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/ecu-sim/scenario.h"

// What the ECU has learned since the scenario was loaded.
struct ecu_memory {
  std::vector<uint16_t> dtcs[3];
  int clear_busy_left = 0;
  std::vector<int> fault_left;  // per fault of the scenario
  bool freeze_frame_stored = false;
  bool monitors_reset = false;  // codes cleared: lamp off, every monitor not complete
};

struct obd_answer {
  enum { silent, payload, raw_frames } kind = silent;
  std::vector<uint8_t> bytes;                // payload: SID + data, before segmentation
  std::vector<std::vector<uint8_t>> frames;  // raw_frames: sent as given
};

ecu_memory fresh_memory(const ecu_scenario& ecu);
// `request` is the single frame's payload (service first).
obd_answer answer_request(const ecu_scenario& ecu, ecu_memory& memory, const std::vector<uint8_t>& request,
                          long long now_ms);
// The fault to play on a multi-frame answer to `service`, counting it down; nullptr: none.
const multiframe_fault* take_fault(const ecu_scenario& ecu, ecu_memory& memory, int service);
