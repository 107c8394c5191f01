#include "agent/core/service_keepalive.h"

#include <systemd/sd-daemon.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int64_t KEEPALIVES_PER_INTERVAL = 4;  // the manager expects one per interval; margin for a slow pass

int64_t monotonic_usec() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int manager_notify(const char* state) { return sd_notify(0, state); }

int manager_watchdog_usec(uint64_t* usec) { return sd_watchdog_enabled(0, usec); }

const keepalive_hooks SYSTEM_HOOKS = {monotonic_usec, manager_notify, manager_watchdog_usec};

// Touched by the OBD thread only.
keepalive_hooks g_keepalive_hooks = SYSTEM_HOOKS;
bool g_keepalive_started = false;
int64_t g_keepalive_period_usec = 0;  // 0: no watchdog asked for
int64_t g_last_keepalive_usec = 0;
bool g_keepalive_failure_logged = false;

void send(const char* state) {
  if (g_keepalive_hooks.notify(state) < 0 && !g_keepalive_failure_logged) {
    printf("MAIN_ERROR : Service manager notification failed (%s)\n", state);
    g_keepalive_failure_logged = true;
  }
}

void start() {
  g_keepalive_started = true;
  uint64_t interval = 0;
  if (g_keepalive_hooks.watchdog_usec(&interval) > 0 && interval > 0)
    g_keepalive_period_usec = static_cast<int64_t>(interval) / KEEPALIVES_PER_INTERVAL;
  send("READY=1");
}

}  // namespace

void obd_loop_keepalive() {
  if (!g_keepalive_started) {
    start();
    if (g_keepalive_period_usec == 0) return;
    g_last_keepalive_usec = g_keepalive_hooks.now_usec();
    send("WATCHDOG=1");
    return;
  }
  if (g_keepalive_period_usec == 0) return;
  int64_t now = g_keepalive_hooks.now_usec();
  if (now - g_last_keepalive_usec < g_keepalive_period_usec) return;
  g_last_keepalive_usec = now;
  send("WATCHDOG=1");
}

void keepalive_use_hooks(const keepalive_hooks* hooks) {
  g_keepalive_hooks = hooks != nullptr ? *hooks : SYSTEM_HOOKS;
  g_keepalive_started = false;
  g_keepalive_period_usec = 0;
  g_last_keepalive_usec = 0;
  g_keepalive_failure_logged = false;
}
