#include "agent/ground/thread_state.h"

std::atomic<int> g_obd2_com_thrd_state{0};
std::atomic<int> giMQTTState{0};
std::atomic<int> g_gpio_state{0};

std::mutex obd_state_mutex;

void change_obd2_thrd_state(int state) { g_obd2_com_thrd_state.store(state); }
void mqtt_change_state(int state) { giMQTTState.store(state); }
void change_gpio_state(int state) { g_gpio_state.store(state); }

int leave_obd2_thrd_state(int from, int to) {
  return g_obd2_com_thrd_state.compare_exchange_strong(from, to) ? 1 : 0;
}
