#include "agent/ground/thread_state.h"

// The OBD and MQTT words hold none of their states until their threads start.
std::atomic<obd_state> g_obd2_com_thrd_state{obd_state{}};
std::atomic<mqtt_state> giMQTTState{mqtt_state{}};
std::atomic<gpio_state> g_gpio_state{gpio_state::init};

void change_obd2_thrd_state(obd_state state) { g_obd2_com_thrd_state.store(state); }
void mqtt_change_state(mqtt_state state) { giMQTTState.store(state); }
void change_gpio_state(gpio_state state) { g_gpio_state.store(state); }
