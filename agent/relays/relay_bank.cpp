#include "agent/relays/relay_bank.h"

#include <unistd.h>

void get_gpio_cntrl_pkt(const char*) {}

void* gpio_state_machine(void*) {
  for (;;) sleep(1);
  return nullptr;
}
