#include "agent/core/threads.h"

#include <cerrno>
#include <cstdio>

#include "agent/core/layer_wiring.h"
#include "agent/core/obd_thread.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/relays/relay_bank.h"

pthread_t g_mqtt_com_thrd_id;
pthread_t g_obd2_com_thrd_id;
pthread_t g_gpio_cntrl_thrd_id;

namespace {

// pthread_create reports its error as its result, not in errno.
int start_thread(pthread_t* id, void* (*entry)(void*), const char* failure_text) {
  int rc = pthread_create(id, nullptr, entry, nullptr);
  if (rc == 0) return 1;
  errno = rc;
  perror(failure_text);
  return 0;
}

}  // namespace

int create_threads() {
  wire_layers();
  if (!start_thread(&g_mqtt_com_thrd_id, proto_intrnl_mqtt_main,
                    "MAIN_ERROR : Failed to create mqtt communication thread"))
    return 0;
  if (!start_thread(&g_obd2_com_thrd_id, obd2_com_thrd_main,
                    "MAIN_ERROR : Failed to create obd2 communication thread"))
    return 0;
  if (!start_thread(&g_gpio_cntrl_thrd_id, gpio_state_machine,
                    "MAIN_ERROR : Failed to create gpio controlling thread"))
    return 0;
  return 1;
}
