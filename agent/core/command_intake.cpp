#include "agent/core/command_intake.h"

#include <cstdio>
#include <mutex>

#include "agent/ground/agent_log.h"
#include "agent/ground/thread_state.h"

namespace {

// The last command received; written by the intake and read by the take,
// both under obd_state_mutex. None yet: both -1, as for a text without them.
int s_received_typ = -1;
int s_received_cmd = -1;

}  // namespace

void command_for_can(int typ, int cmd) {
  std::lock_guard<std::mutex> lock(obd_state_mutex);
  s_received_typ = typ;
  s_received_cmd = cmd;
  change_obd2_thrd_state(obd_state::cmd_received);
}

int take_received_cmd() {
  log_debug("[DEBUG] TYP=%d, CMD=%d\n", s_received_typ, s_received_cmd);
  return s_received_cmd;
}
