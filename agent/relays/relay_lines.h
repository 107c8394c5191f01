// The twelve relay lines on the three GPIO chips: set-up and writing.
// A relay that is on drives its line low (0), a relay that is off drives it
// high (1).
#pragma once

struct gpiod_chip;
struct gpio_line_request;

// Opens the three chips and requests their lines, all high, every relay off;
// 1 on success, 0 with everything opened so far released.
int gpio_init();

// Requests count lines of chip as outputs, all high, under consumer, and sets
// the states of the relays they drive (state_idx) to 0; null on failure.
gpio_line_request* init_chip(gpiod_chip* chip, const unsigned int* offsets, int count,
                             const int* state_idx, const char* consumer);

// Writes all twelve lines from the relay states; returns 1.
int control_do_over_gpio();

// 1 when the lines of all three chips are requested.
int gpio_lines_ready();

// Releases the line requests, then closes gpiochip0, gpiochip3 and gpiochip4.
void gpio_release_lines();
