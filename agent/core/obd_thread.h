// The OBD communication thread: configuration, CAN set-up, ECU detection,
// identification, heartbeat and command execution.
#pragma once

#include <cstdint>

#include "agent/ground/thread_state.h"

// The cached ECU information matches the ECU: set once the information step
// has completed; cleared when the cache is reset, when that step cannot
// publish, and when the heartbeat loses the ECU.
extern int32_t g_flg_supported_pid_list;
// Detection and the information step have been started (after the sockets
// opened, by an answered heartbeat) and the identification has not completed:
// an idle command then sends the thread to detection instead of idle. The
// panel sends one at every connection and whenever it answers the agent's
// first status, which would otherwise cancel the vehicle's identification.
// Cleared when the information step completes (a retry included) and when
// detection finds no ECU.
extern bool g_identification_due;

// Stores a state of the set-up (configuration, sockets, detection,
// identification). Commands queued meanwhile stay queued and run once the
// vehicle is identified or found absent. OBD thread only.
void begin_set_up(obd_state state);

void* obd2_com_thrd_main(void* arg);
