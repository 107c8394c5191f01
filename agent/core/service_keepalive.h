// The service manager's watchdog (systemd: Type=notify with WatchdogSec=).
// The OBD thread's loop calls obd_loop_keepalive() once per pass; only that
// call sends the keep-alive, so a loop that stops passing (a hang in an
// exchange, say) stops the keep-alives and the manager restarts the agent.
// Outside a service manager every call does nothing.
#pragma once

#include <cstdint>

// What the keep-alive needs from outside, replaceable in tests.
struct keepalive_hooks {
  int64_t (*now_usec)();                 // monotonic clock, microseconds
  int (*notify)(const char* state);      // as sd_notify(0, state)
  int (*watchdog_usec)(uint64_t* usec);  // as sd_watchdog_enabled(0, usec)
};

// Sends "READY=1" at the first pass, then "WATCHDOG=1" at the first pass
// after each quarter of the manager's watchdog interval.
void obd_loop_keepalive();

// Replaces the hooks (nullptr: libsystemd and CLOCK_MONOTONIC) and starts
// over as before the first pass.
void keepalive_use_hooks(const keepalive_hooks* hooks);
