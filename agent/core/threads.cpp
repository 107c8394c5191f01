#include "agent/core/threads.h"

#include <cstdio>

#include "agent/core/obd_thread.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/relays/relay_bank.h"

pthread_t g_mqtt_com_thrd_id;
pthread_t g_obd2_com_thrd_id;
pthread_t g_gpio_cntrl_thrd_id;

int create_threads() {
  if (pthread_create(&g_mqtt_com_thrd_id, nullptr, proto_intrnl_mqtt_main, nullptr) != 0) {
    perror("MAIN_ERROR : Failed to create mqtt communication thread");
    return 0;
  }
  if (pthread_create(&g_obd2_com_thrd_id, nullptr, obd2_com_thrd_main, nullptr) != 0) {
    perror("MAIN_ERROR : Failed to create obd2 communication thread");
    return 0;
  }
  if (pthread_create(&g_gpio_cntrl_thrd_id, nullptr, gpio_state_machine, nullptr) != 0) {
    perror("MAIN_ERROR : Failed to create gpio controlling thread");
    return 0;
  }
  return 1;
}
