// The relay bank's whole libgpiod boundary: open a chip, request output lines,
// drive them, release them. gpio_line_driver.cpp speaks whichever libgpiod
// API generation the build found; nothing outside it knows which.
#pragma once

// libgpiod's chip handle: the same opaque type in both API generations.
struct gpiod_chip;
// One request of output lines on one chip.
struct gpio_line_request;

// Opens a chip device such as "/dev/gpiochip4"; null with errno set on failure.
gpiod_chip* gpio_chip_open(const char* path);
void gpio_chip_close(gpiod_chip* chip);

// Requests count lines of chip as outputs, all driven high (1), under the
// consumer name; null with errno set on failure.
gpio_line_request* gpio_request_outputs(gpiod_chip* chip, const unsigned int* offsets, int count,
                                        const char* consumer);

// Drives every line of request at once, values[i] (0 or 1) for the i-th
// offset of the request; 0 on success, -1 with errno set on failure.
int gpio_set_values(gpio_line_request* request, const int* values);

void gpio_release(gpio_line_request* request);
