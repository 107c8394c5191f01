// State words of the three worker threads and the agent's one lock.
#pragma once

#include <atomic>
#include <mutex>

extern std::atomic<int> g_obd2_com_thrd_state;  // OBD communication thread
extern std::atomic<int> giMQTTState;            // MQTT link thread
extern std::atomic<int> g_gpio_state;           // relay thread

void change_obd2_thrd_state(int state);
void mqtt_change_state(int state);
void change_gpio_state(int state);

// Stores `to` only while the OBD thread's state is still `from`; 1 when it
// did. A step of the thread that ends with this never overwrites the
// command-received state the intake stored while the step ran.
int leave_obd2_thrd_state(int from, int to);

// Held by the command intake around its store of the command-received state
// and by the OBD thread for each whole idle pass.
extern std::mutex obd_state_mutex;
