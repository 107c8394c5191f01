// The twelve GPIO relays DO0 to DO11.
#pragma once

// Relay packet intake (MQTT callback thread): keeps the text, wakes the thread.
void get_gpio_cntrl_pkt(const char* text);

void* gpio_state_machine(void* arg);
