// obd-agent: the headless OBD-II daemon.
#include <pthread.h>

#include <cstdio>

#include "agent/core/stop_signals.h"
#include "agent/core/threads.h"

int main() {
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
