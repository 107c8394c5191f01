// The twelve GPIO relays DO0 to DO11.
#pragma once

// Relay packet intake (MQTT callback thread): keeps the text, wakes the thread.
void get_gpio_cntrl_pkt(const char* text);

// One pass of the relay thread over its state word; 1 when the thread should
// wait GPIO_WAIT_US before the next pass.
int gpio_state_pass();

// Longest pause of a waiting pass (set-up retries, idle); a relay packet
// ends the pause at once.
inline constexpr unsigned int GPIO_WAIT_US = 500000;

void* gpio_state_machine(void* arg);
