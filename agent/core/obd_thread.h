// The OBD communication thread: configuration, CAN set-up, ECU detection,
// identification, heartbeat and command execution.
#pragma once

#include <cstdint>

inline constexpr int MAX_ECUS = 32;

struct ecu_entry {
  int32_t mode;  // 1: 11-bit identifiers, 2: 29-bit identifiers
};

extern ecu_entry g_ecu_list[MAX_ECUS];
extern int32_t g_ecu_count;

void* obd2_com_thrd_main(void* arg);
