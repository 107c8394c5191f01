#include "agent/relays/relay_bank.h"

#include <cstdio>

#include "agent/ground/thread_state.h"
#include "agent/relays/relay_intake.h"
#include "agent/relays/relay_lines.h"
#include "agent/relays/relay_packet.h"
#include "agent/relays/relay_shutdown.h"

// Goes idle, unless a packet came in meanwhile: the intake's own store of
// gpio_state::packet may have been overwritten by this thread's last store.
static void settle_gpio_state() {
  change_gpio_state(gpio_state::idle);
  if (gpio_cntrl_pkt_waiting()) change_gpio_state(gpio_state::packet);
}

static int set_up_pass() {
  if (!gpio_lines_ready() && !gpio_init()) return 1;
  settle_gpio_state();
  return 0;
}

// A packet that arrives before set-up stays waiting: set-up goes on, and
// the packet is parsed once the lines are requested, so that set-up's reset
// of every relay to off does not undo it.
static int packet_pass() {
  if (!gpio_lines_ready()) {
    change_gpio_state(gpio_state::init);
    return 0;
  }
  char text[GPIO_PKT_SIZE];
  if (!take_gpio_cntrl_pkt(text, sizeof text)) {
    settle_gpio_state();
    return 0;
  }
  if (parse_do_packet(text)) {
    change_gpio_state(gpio_state::apply);
  } else {
    printf("DO_ERROR: Failed to parse packet\n");
    settle_gpio_state();
  }
  return 0;
}

static int apply_pass() {
  control_do_over_gpio();
  settle_gpio_state();
  return 0;
}

int gpio_state_pass() {
  if (relay_stop_requested()) return relay_stop_pass();
  switch (g_gpio_state.load()) {
    case gpio_state::init:
      return set_up_pass();
    case gpio_state::packet:
      return packet_pass();
    case gpio_state::apply:
      return apply_pass();
    default:
      return 1;
  }
}

void* gpio_state_machine(void*) {
  change_gpio_state(gpio_state::init);
  for (;;) {
    if (gpio_state_pass()) wait_for_gpio_cntrl_pkt(GPIO_WAIT_US);
  }
  return nullptr;
}
