#include "agent/relays/relay_intake.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "agent/ground/thread_state.h"
#include "agent/relays/relay_bank.h"

// The text of the last relay packet, and whether the relay thread has taken it.
static char gpio_cntrl_pkt[GPIO_PKT_SIZE];
static int gpio_cntrl_pkt_new;
// A packet arrived since the relay thread's last wait began.
static int gpio_pkt_wake;
// Guards the three above between the callback thread and the relay thread.
static std::mutex gpio_pkt_mutex;
// Signalled with each packet, so a waiting relay thread applies it at once.
static std::condition_variable gpio_pkt_arrived;

// 0 when text does not fit the buffer whole.
static int store_packet(const char* text) {
  size_t length = strnlen(text, GPIO_PKT_SIZE);
  if (length == GPIO_PKT_SIZE) return 0;
  std::lock_guard<std::mutex> lock(gpio_pkt_mutex);
  memcpy(gpio_cntrl_pkt, text, length + 1);
  gpio_cntrl_pkt_new = 1;
  return 1;
}

void get_gpio_cntrl_pkt(const char* text) {
  if (!text) {
    printf("DO_ERROR: Null packet received\n");
    return;
  }
  if (!store_packet(text)) {
    printf("DO_ERROR: Packet longer than %zu characters dropped\n", GPIO_PKT_SIZE - 1);
    return;
  }
  printf("DO_INFO : PACKET : %s\n", text);
  change_gpio_state(gpio_state::packet);
  {
    std::lock_guard<std::mutex> lock(gpio_pkt_mutex);
    gpio_pkt_wake = 1;
  }
  gpio_pkt_arrived.notify_one();
}

void wait_for_gpio_cntrl_pkt(unsigned int bound_us) {
  std::unique_lock<std::mutex> lock(gpio_pkt_mutex);
  gpio_pkt_arrived.wait_for(lock, std::chrono::microseconds(bound_us),
                            [] { return gpio_pkt_wake != 0; });
  gpio_pkt_wake = 0;
}

int take_gpio_cntrl_pkt(char* out, size_t size) {
  std::lock_guard<std::mutex> lock(gpio_pkt_mutex);
  if (!gpio_cntrl_pkt_new) return 0;
  snprintf(out, size, "%s", gpio_cntrl_pkt);
  gpio_cntrl_pkt_new = 0;
  return 1;
}

int gpio_cntrl_pkt_waiting() {
  std::lock_guard<std::mutex> lock(gpio_pkt_mutex);
  return gpio_cntrl_pkt_new;
}
