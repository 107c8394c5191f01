#include "agent/relays/relay_shutdown.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "agent/relays/relay_lines.h"
#include "agent/relays/relay_states.h"

namespace {

constexpr auto STOP_POLL = std::chrono::milliseconds(10);

std::atomic<int> s_stop_requested{0};
std::atomic<int> s_relays_off{0};

}  // namespace

int relay_stop_requested() { return s_stop_requested.load(); }

int relay_stop_pass() {
  if (s_relays_off.load()) return 1;
  for (int& state : g_arr_do_states) state = 0;
  if (gpio_lines_ready()) {
    control_do_over_gpio();
    printf("DO_INFO : all 12 relays set off before exit.\n");
  }
  s_relays_off.store(1);
  return 1;
}

int gpio_all_off_for_exit(int wait_ms) {
  s_stop_requested.store(1);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (!s_relays_off.load()) {
    if (std::chrono::steady_clock::now() >= until) return 0;
    std::this_thread::sleep_for(STOP_POLL);
  }
  return 1;
}
