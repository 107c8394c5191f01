#include "agent/relays/gpio_line_driver.h"

#include <gpiod.h>

#include <cerrno>
#include <new>

gpiod_chip* gpio_chip_open(const char* path) { return gpiod_chip_open(path); }

void gpio_chip_close(gpiod_chip* chip) {
  if (chip) gpiod_chip_close(chip);
}

#if OBD_GPIOD_API == 2

// libgpiod 2: settings, line configuration and request configuration make
// one request; the request object then drives the lines.
struct gpio_line_request {
  gpiod_line_request* lines;
  int count;
};

// Most lines one request may hold (the kernel's GPIO_V2_LINES_MAX).
static constexpr int MAX_REQUEST_LINES = 64;

static gpiod_line_request* request_lines_v2(gpiod_chip* chip, const unsigned int* offsets,
                                            int count, const char* consumer) {
  gpiod_line_settings* settings = gpiod_line_settings_new();
  gpiod_line_config* line_cfg = gpiod_line_config_new();
  gpiod_request_config* req_cfg = gpiod_request_config_new();
  gpiod_line_request* request = nullptr;
  gpiod_line_value highs[MAX_REQUEST_LINES];
  for (int i = 0; i < count; i++) highs[i] = GPIOD_LINE_VALUE_ACTIVE;
  if (settings && line_cfg && req_cfg &&
      gpiod_line_settings_set_direction(settings, GPIOD_LINE_DIRECTION_OUTPUT) == 0 &&
      gpiod_line_config_add_line_settings(line_cfg, offsets, count, settings) == 0 &&
      gpiod_line_config_set_output_values(line_cfg, highs, count) == 0) {
    gpiod_request_config_set_consumer(req_cfg, consumer);
    request = gpiod_chip_request_lines(chip, req_cfg, line_cfg);
  }
  int saved_errno = errno;
  gpiod_request_config_free(req_cfg);
  gpiod_line_config_free(line_cfg);
  gpiod_line_settings_free(settings);
  errno = saved_errno;
  return request;
}

gpio_line_request* gpio_request_outputs(gpiod_chip* chip, const unsigned int* offsets, int count,
                                        const char* consumer) {
  if (count <= 0 || count > MAX_REQUEST_LINES) {
    errno = EINVAL;
    return nullptr;
  }
  auto* request = new (std::nothrow) gpio_line_request{nullptr, count};
  if (!request) {
    errno = ENOMEM;
    return nullptr;
  }
  request->lines = request_lines_v2(chip, offsets, count, consumer);
  if (!request->lines) {
    int saved_errno = errno;
    delete request;
    errno = saved_errno;
    return nullptr;
  }
  return request;
}

int gpio_set_values(gpio_line_request* request, const int* values) {
  gpiod_line_value levels[MAX_REQUEST_LINES];
  for (int i = 0; i < request->count; i++)
    levels[i] = values[i] ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE;
  return gpiod_line_request_set_values(request->lines, levels) == 0 ? 0 : -1;
}

void gpio_release(gpio_line_request* request) {
  if (!request) return;
  gpiod_line_request_release(request->lines);
  delete request;
}

#else

// libgpiod 1.6: a bulk of line handles taken from the chip is requested and
// driven as one.
struct gpio_line_request {
  gpiod_line_bulk bulk;
};

gpio_line_request* gpio_request_outputs(gpiod_chip* chip, const unsigned int* offsets, int count,
                                        const char* consumer) {
  if (count <= 0 || count > GPIOD_LINE_BULK_MAX_LINES) {
    errno = EINVAL;
    return nullptr;
  }
  auto* request = new (std::nothrow) gpio_line_request;
  if (!request) {
    errno = ENOMEM;
    return nullptr;
  }
  int highs[GPIOD_LINE_BULK_MAX_LINES];
  unsigned int wanted[GPIOD_LINE_BULK_MAX_LINES];
  for (int i = 0; i < count; i++) {
    highs[i] = 1;
    wanted[i] = offsets[i];
  }
  gpiod_line_bulk_init(&request->bulk);
  if (gpiod_chip_get_lines(chip, wanted, count, &request->bulk) != 0 ||
      gpiod_line_request_bulk_output(&request->bulk, consumer, highs) != 0) {
    int saved_errno = errno;
    delete request;
    errno = saved_errno;
    return nullptr;
  }
  return request;
}

int gpio_set_values(gpio_line_request* request, const int* values) {
  int levels[GPIOD_LINE_BULK_MAX_LINES];
  for (unsigned int i = 0; i < request->bulk.num_lines; i++) levels[i] = values[i] ? 1 : 0;
  return gpiod_line_set_value_bulk(&request->bulk, levels) == 0 ? 0 : -1;
}

void gpio_release(gpio_line_request* request) {
  if (!request) return;
  gpiod_line_release_bulk(&request->bulk);
  delete request;
}

#endif
