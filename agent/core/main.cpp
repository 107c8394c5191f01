// obd-agent: the headless OBD-II daemon.
#include <pthread.h>

#include <cstdio>

#include "agent/core/threads.h"

int main() {
  // One log line per event reaches a pipe (journald, a test) as it happens.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (create_threads() == 0) {
    printf("MAIN_ERROR : Error while creating threads --> EXITING FROM MAIN.\n");
    return 1;
  }
  pthread_join(g_obd2_com_thrd_id, nullptr);
  pthread_join(g_mqtt_com_thrd_id, nullptr);
  pthread_join(g_gpio_cntrl_thrd_id, nullptr);
  return 0;
}
