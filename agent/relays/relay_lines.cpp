#include "agent/relays/relay_lines.h"

#include <cstdio>

#include "agent/relays/gpio_line_driver.h"
#include "agent/relays/relay_states.h"

// Line offsets of each chip in request order, and the relay each one drives.
static const unsigned int gpiochip4_lines[] = {10, 11, 0, 14, 13};
static const int chip4_state_idx[] = {0, 1, 3, 6, 8};
static const unsigned int gpiochip3_lines[] = {31, 27, 26, 25};
static const int chip3_state_idx[] = {2, 4, 5, 7};
static const unsigned int gpiochip0_lines[] = {20, 21, 13};
static const int chip0_state_idx[] = {9, 10, 11};

static constexpr int CHIP4_LINE_COUNT = 5;
static constexpr int CHIP3_LINE_COUNT = 4;
static constexpr int CHIP0_LINE_COUNT = 3;
// Most lines any one chip drives.
static constexpr int MAX_CHIP_LINES = 5;

// Line levels: a relay that is on pulls its line low.
static constexpr int LEVEL_RELAY_OFF = 1;
static constexpr int LEVEL_RELAY_ON = 0;

static gpiod_chip* chip4;
static gpiod_chip* chip3;
static gpiod_chip* chip0;
static gpio_line_request* req_chip4;
static gpio_line_request* req_chip3;
static gpio_line_request* req_chip0;

gpio_line_request* init_chip(gpiod_chip* chip, const unsigned int* offsets, int count,
                             const int* state_idx, const char* consumer) {
  for (int i = 0; i < count; i++) g_arr_do_states[state_idx[i]] = 0;
  return gpio_request_outputs(chip, offsets, count, consumer);
}

void gpio_release_lines() {
  gpio_release(req_chip4);
  gpio_release(req_chip3);
  gpio_release(req_chip0);
  gpio_chip_close(chip0);
  gpio_chip_close(chip3);
  gpio_chip_close(chip4);
  req_chip4 = req_chip3 = req_chip0 = nullptr;
  chip4 = chip3 = chip0 = nullptr;
}

// perror first: releasing may overwrite errno.
static int fail_set_up(const char* message) {
  perror(message);
  gpio_release_lines();
  return 0;
}

int gpio_init() {
  chip4 = gpio_chip_open("/dev/gpiochip4");
  if (!chip4) return fail_set_up("DO_ERROR: Failed to open gpiochip4");
  chip3 = gpio_chip_open("/dev/gpiochip3");
  if (!chip3) return fail_set_up("DO_ERROR: Failed to open gpiochip3");
  chip0 = gpio_chip_open("/dev/gpiochip0");
  if (!chip0) return fail_set_up("DO_ERROR: Failed to open gpiochip0");

  req_chip4 = init_chip(chip4, gpiochip4_lines, CHIP4_LINE_COUNT, chip4_state_idx, "do_ctrl_chip4");
  if (!req_chip4) return fail_set_up("DO_ERROR: Failed to request lines on chip4");
  req_chip3 = init_chip(chip3, gpiochip3_lines, CHIP3_LINE_COUNT, chip3_state_idx, "do_ctrl_chip3");
  if (!req_chip3) return fail_set_up("DO_ERROR: Failed to request lines on chip3");
  req_chip0 = init_chip(chip0, gpiochip0_lines, CHIP0_LINE_COUNT, chip0_state_idx, "do_ctrl_chip0");
  if (!req_chip0) return fail_set_up("DO_ERROR: Failed to request lines on chip0");

  printf("DO_INFO: GPIO initialized, all 12 relays set HIGH.\n");
  return 1;
}

int gpio_lines_ready() { return req_chip4 && req_chip3 && req_chip0; }

// A chip whose lines were never requested is left alone.
static void write_chip(gpio_line_request* request, const int* state_idx, int count) {
  if (!request) return;
  int levels[MAX_CHIP_LINES];
  for (int i = 0; i < count; i++)
    levels[i] = g_arr_do_states[state_idx[i]] == 0 ? LEVEL_RELAY_OFF : LEVEL_RELAY_ON;
  gpio_set_values(request, levels);
}

int control_do_over_gpio() {
  write_chip(req_chip4, chip4_state_idx, CHIP4_LINE_COUNT);
  write_chip(req_chip3, chip3_state_idx, CHIP3_LINE_COUNT);
  write_chip(req_chip0, chip0_state_idx, CHIP0_LINE_COUNT);
  return 1;
}
