// State words of the three worker threads. The OBD thread's word is stored
// by that thread alone: commands reach it through its queue.
#pragma once

#include <atomic>

// States of the OBD communication thread; each thread's numbers are its own.
enum class obd_state {
  socket_init = 1,    // open the CAN sockets
  mode_detect = 2,    // find the ECU and its addressing mode
  vehicle_info = 3,   // identification, supported PIDs, save
  cmd_received = 4,   // a command text arrived: parse it
  idle = 7,           // heartbeat every fifth pass
  cmd_exec = 8,       // execute the parsed command
  config_load = 10,   // load config.json, set can0 up
};

// States of the MQTT link thread.
enum class mqtt_state {
  init = 101,
  connect = 102,
  reconnect = 103,
  subscribe = 104,
  disconnect = 107,
  connected = 108,
};

// States of the relay thread.
enum class gpio_state {
  init = 0,    // set the lines up
  packet = 1,  // a packet has arrived; parse it
  apply = 2,   // write the twelve lines
  idle = 4,    // wait
};

extern std::atomic<obd_state> g_obd2_com_thrd_state;  // OBD communication thread
extern std::atomic<mqtt_state> giMQTTState;           // MQTT link thread
extern std::atomic<gpio_state> g_gpio_state;          // relay thread

void change_obd2_thrd_state(obd_state state);
void mqtt_change_state(mqtt_state state);
void change_gpio_state(gpio_state state);
