// The readiness command: lamp, stored emission code count, monitors since the
// codes were cleared and this drive cycle, and the distance and time counters,
// merged over every known ECU.
#pragma once

#include <cstddef>

inline constexpr size_t READINESS_REPLY_SIZE = 2048;

// The readiness reply text; published and cleared by the command dispatch.
extern char readiness_json[READINESS_REPLY_SIZE];

// Asks every known ECU for PIDs 01, 41, 21, 31, 4D and 4E: readiness_json, or
// nullptr when no ECU answered PID 01 or PID 41.
char* handle_readiness_command();
