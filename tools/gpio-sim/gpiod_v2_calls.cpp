// libgpiod 2 entry points of a relay line request, answered by the simulated
// chips instead of /dev. Only output lines are simulated.
#if OBD_GPIOD_API == 2
#include <gpiod.h>
#else
#include "gpiod_v2_api.h"
#endif

#include <cerrno>
#include <cstdio>
#include <new>

#include "sim_chip_handle.h"

struct gpiod_line_settings {
  gpiod_line_direction direction;
  gpiod_line_value output;
};

// Offsets in the order they were added, with each one's direction and value.
struct gpiod_line_config {
  int count;
  unsigned int offsets[SIM_MAX_LINES];
  gpiod_line_direction direction[SIM_MAX_LINES];
  int value[SIM_MAX_LINES];
};

struct gpiod_request_config {
  char consumer[64];
};

struct gpiod_line_request {
  int chip;
  int count;
  unsigned int offsets[SIM_MAX_LINES];
};

static int fail(int error) {
  errno = error;
  return -1;
}

template <typename T>
static T* make_zeroed() {
  T* object = new (std::nothrow) T{};
  if (!object) errno = ENOMEM;
  return object;
}

static int config_slot(gpiod_line_config* config, unsigned int offset) {
  for (int i = 0; i < config->count; i++)
    if (config->offsets[i] == offset) return i;
  if (config->count == static_cast<int>(SIM_MAX_LINES)) return -1;
  config->offsets[config->count] = offset;
  return config->count++;
}

extern "C" {

gpiod_line_settings* gpiod_line_settings_new(void) {
  gpiod_line_settings* settings = make_zeroed<gpiod_line_settings>();
  if (settings) *settings = {GPIOD_LINE_DIRECTION_AS_IS, GPIOD_LINE_VALUE_INACTIVE};
  return settings;
}

void gpiod_line_settings_free(gpiod_line_settings* settings) { delete settings; }

int gpiod_line_settings_set_direction(gpiod_line_settings* settings,
                                      gpiod_line_direction direction) {
  if (direction < GPIOD_LINE_DIRECTION_AS_IS || direction > GPIOD_LINE_DIRECTION_OUTPUT)
    return fail(EINVAL);
  settings->direction = direction;
  return 0;
}

int gpiod_line_settings_set_output_value(gpiod_line_settings* settings, gpiod_line_value value) {
  if (value != GPIOD_LINE_VALUE_INACTIVE && value != GPIOD_LINE_VALUE_ACTIVE) return fail(EINVAL);
  settings->output = value;
  return 0;
}

gpiod_line_config* gpiod_line_config_new(void) { return make_zeroed<gpiod_line_config>(); }

void gpiod_line_config_free(gpiod_line_config* config) { delete config; }

int gpiod_line_config_add_line_settings(gpiod_line_config* config, const unsigned int* offsets,
                                        size_t num_offsets, gpiod_line_settings* settings) {
  if (!config || !offsets || num_offsets == 0) return fail(EINVAL);
  for (size_t i = 0; i < num_offsets; i++) {
    if (offsets[i] >= SIM_MAX_LINES) return fail(EINVAL);
    int slot = config_slot(config, offsets[i]);
    if (slot < 0) return fail(E2BIG);
    config->direction[slot] = settings ? settings->direction : GPIOD_LINE_DIRECTION_AS_IS;
    config->value[slot] = settings && settings->output == GPIOD_LINE_VALUE_ACTIVE;
  }
  return 0;
}

int gpiod_line_config_set_output_values(gpiod_line_config* config, const gpiod_line_value* values,
                                        size_t num_values) {
  if (!config || !values || num_values > static_cast<size_t>(config->count)) return fail(EINVAL);
  for (size_t i = 0; i < num_values; i++) config->value[i] = values[i] == GPIOD_LINE_VALUE_ACTIVE;
  return 0;
}

gpiod_request_config* gpiod_request_config_new(void) {
  return make_zeroed<gpiod_request_config>();
}

void gpiod_request_config_free(gpiod_request_config* config) { delete config; }

void gpiod_request_config_set_consumer(gpiod_request_config* config, const char* consumer) {
  snprintf(config->consumer, sizeof config->consumer, "%s", consumer ? consumer : "");
}

gpiod_line_request* gpiod_chip_request_lines(gpiod_chip* chip, gpiod_request_config* req_cfg,
                                             gpiod_line_config* line_cfg) {
  if (!chip || !line_cfg || line_cfg->count == 0) {
    errno = EINVAL;
    return nullptr;
  }
  for (int i = 0; i < line_cfg->count; i++) {
    if (line_cfg->direction[i] != GPIOD_LINE_DIRECTION_OUTPUT) {
      errno = EINVAL;
      return nullptr;
    }
  }
  gpiod_line_request* request = make_zeroed<gpiod_line_request>();
  if (!request) return nullptr;
  if (sim_request_lines(chip->number, line_cfg->offsets, line_cfg->count, line_cfg->value,
                        req_cfg ? req_cfg->consumer : "") != 0) {
    int saved_errno = errno;
    delete request;
    errno = saved_errno;
    return nullptr;
  }
  request->chip = chip->number;
  request->count = line_cfg->count;
  for (int i = 0; i < line_cfg->count; i++) request->offsets[i] = line_cfg->offsets[i];
  return request;
}

int gpiod_line_request_set_values(gpiod_line_request* request, const gpiod_line_value* values) {
  if (!request || !values) return fail(EINVAL);
  int levels[SIM_MAX_LINES];
  for (int i = 0; i < request->count; i++) levels[i] = values[i] == GPIOD_LINE_VALUE_ACTIVE;
  return sim_set_values(request->chip, request->offsets, request->count, levels);
}

void gpiod_line_request_release(gpiod_line_request* request) {
  if (!request) return;
  sim_release_lines(request->chip, request->offsets, request->count);
  delete request;
}

}  // extern "C"
