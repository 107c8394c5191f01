#include "agent/core/obd_thread.h"

#include <unistd.h>

ecu_entry g_ecu_list[MAX_ECUS];
int32_t g_ecu_count = 0;

void* obd2_com_thrd_main(void*) {
  for (;;) sleep(1);
  return nullptr;
}
