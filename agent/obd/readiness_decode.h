// Lamp state, stored emission code count and monitor status of service 01
// PIDs 01 (since the codes were cleared) and 41 (this drive cycle), for one
// ECU and merged over several, and the readiness reply text.
#pragma once

#include <cstddef>
#include <cstdint>

// Every monitor of either engine layout; an ECU reports those of its own.
enum monitor_id {
  MON_MISFIRE,          // byte B bit 0 / 4, both layouts
  MON_FUEL_SYSTEM,      // byte B bit 1 / 5
  MON_COMPONENTS,       // byte B bit 2 / 6
  MON_CATALYST,         // spark: byte C/D bit 0
  MON_HEATED_CATALYST,  // spark: bit 1
  MON_EVAP_SYSTEM,      // spark: bit 2
  MON_SECONDARY_AIR,    // spark: bit 3
  MON_AC_REFRIGERANT,   // spark: bit 4
  MON_OXYGEN_SENSOR,    // spark: bit 5
  MON_OXYGEN_HEATER,    // spark: bit 6
  MON_EGR_VVT,          // both layouts: bit 7
  MON_NMHC_CATALYST,    // compression: bit 0
  MON_NOX_AFTERTREAT,   // compression: bit 1
  MON_BOOST_PRESSURE,   // compression: bit 3
  MON_EXHAUST_SENSOR,   // compression: bit 5
  MON_PM_FILTER,        // compression: bit 6
  MONITOR_COUNT
};

enum monitor_state { MONITOR_UNSUPPORTED, MONITOR_INCOMPLETE, MONITOR_COMPLETE };

// One ECU's (or the merged vehicle's) PID 01 and PID 41.
struct readiness_status {
  bool answered;          // PID 01 answered
  bool mil_on;
  int dtc_count;          // stored emission-related codes
  bool compression;       // compression-ignition layout of bytes C and D
  monitor_state since_clear[MONITOR_COUNT];
  bool cycle_answered;    // PID 41 answered
  monitor_state this_cycle[MONITOR_COUNT];  // unsupported: not enabled this cycle
};

// Short key of a monitor in the readiness reply ("MISFIRE", "CAT", ...).
const char* monitor_key(monitor_id id);
// Whether the monitor belongs to the layout (the three of byte B to both).
bool monitor_in_layout(monitor_id id, bool compression);
// Text of a state in the reply: "complete", "incomplete", "unsupported".
const char* monitor_state_text(monitor_state state);

// Decodes the four data bytes A to D of PID 01 (answer 41 01 A B C D);
// false when fewer than four bytes are given (status left unanswered).
bool decode_pid01(const uint8_t* data, size_t len, readiness_status* status);
// Decodes PID 41's four bytes into this_cycle with the layout already in
// status (taken from PID 01; from PID 41's own byte B bit 3 when PID 01 was
// not answered). Byte A carries nothing.
bool decode_pid41(const uint8_t* data, size_t len, readiness_status* status);

// Folds one ECU into the vehicle: the lamp is on when any ECU has it on,
// codes add up, a monitor is supported when any ECU supports it and complete
// only when every ECU that supports it reports it complete. The vehicle is
// compression ignition when any answering ECU says so.
void merge_readiness(readiness_status* vehicle, const readiness_status& ecu);
void clear_readiness(readiness_status* status);

// A counter of PIDs 21, 31, 4D and 4E: the largest value any ECU gave.
struct readiness_counter {
  bool answered;
  double value;
};
enum counter_id { CNT_DIST_MIL, CNT_DIST_CLEAR, CNT_TIME_MIL, CNT_TIME_CLEAR, COUNTER_COUNT };
uint8_t counter_pid(counter_id id);
void merge_counter(readiness_counter* vehicle, double value);

// The readiness reply {"TYP":1,"CMD":5,"DATA":{...}} into out (compact);
// false when it does not fit.
bool build_readiness_reply(const readiness_status& vehicle, int ecus_answered,
                           const readiness_counter counters[COUNTER_COUNT], char* out,
                           size_t out_size);
