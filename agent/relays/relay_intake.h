// Hand-over of relay packets from the MQTT callback thread to the relay
// thread. get_gpio_cntrl_pkt (relay_bank.h) fills the buffer; the relay
// thread takes a copy, so a new packet never lands under a running parse.
#pragma once

#include <cstddef>

// Holds the longest text the MQTT link delivers (1023 characters) and its
// terminator.
inline constexpr size_t GPIO_PKT_SIZE = 1024;

// Copies the waiting packet into out (size bytes) and marks it taken; 1 when
// a packet was waiting, 0 otherwise.
int take_gpio_cntrl_pkt(char* out, size_t size);

// 1 while a packet waits to be taken.
int gpio_cntrl_pkt_waiting();

// The relay thread's pause: returns once a packet has arrived since the last
// pause (at once when one came in during the pass before it), and after
// bound_us at the latest. Each packet ends one pause only, so a packet that
// cannot be applied yet (before set-up) does not turn the pauses into a
// busy loop.
void wait_for_gpio_cntrl_pkt(unsigned int bound_us);
