// obd-agent: the headless OBD-II daemon.
#include <pthread.h>

#include <cstdio>

#include "agent/core/agent_command_line.h"
#include "agent/core/stop_signals.h"
#include "agent/core/threads.h"
#include "agent/ground/agent_log.h"
#include "common/instance_lock.h"

int main(int argc, char* argv[]) {
  const int ends_with = agent_command_line(argc, argv);
  if (ends_with != command_line::RUN) return ends_with;
  // Debug lines and journal priorities, before the first line is printed.
  agent_log_setup();
  // Before any file, the bus or the broker: a second agent would reset
  // ecu_info.json and reconfigure can0 under the running one.
  if (instance_lock::take("obd-agent") == instance_lock::HELD_ELSEWHERE) return 1;
  // One log line per event reaches a pipe (journald, a test) as it happens.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (block_stop_signals() == 0) return 1;
  if (create_threads() == 0) {
    printf("MAIN_ERROR : Error while creating threads --> EXITING FROM MAIN.\n");
    return 1;
  }
  // The workers never return; the main thread waits for the stop signal.
  stop_on_signal();
}
