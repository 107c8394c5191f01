// libgpiod 1.6 entry points the relay line driver calls, answered by the
// simulated chips instead of /dev. Preloaded, they take the place of the
// real library's, which then never runs.
#include <gpiod.h>

#include <cerrno>

#include "sim_chip_handle.h"

// Offsets of a bulk, all on one chip; null with errno EINVAL otherwise.
static gpiod_chip* bulk_offsets(const gpiod_line_bulk* bulk, unsigned int* offsets) {
  if (!bulk || bulk->num_lines == 0 || bulk->num_lines > GPIOD_LINE_BULK_MAX_LINES) {
    errno = EINVAL;
    return nullptr;
  }
  gpiod_chip* chip = bulk->lines[0]->chip;
  for (unsigned int i = 0; i < bulk->num_lines; i++) {
    if (bulk->lines[i]->chip != chip) {
      errno = EINVAL;
      return nullptr;
    }
    offsets[i] = bulk->lines[i]->offset;
  }
  return chip;
}

static void mark_requested(const gpiod_line_bulk* bulk, bool requested) {
  for (unsigned int i = 0; i < bulk->num_lines; i++) bulk->lines[i]->requested = requested;
}

extern "C" {

int gpiod_chip_get_lines(gpiod_chip* chip, unsigned int* offsets, unsigned int num_offsets,
                         gpiod_line_bulk* bulk) {
  if (!chip || !bulk || num_offsets > GPIOD_LINE_BULK_MAX_LINES) {
    errno = EINVAL;
    return -1;
  }
  gpiod_line_bulk_init(bulk);
  for (unsigned int i = 0; i < num_offsets; i++) {
    if (offsets[i] >= SIM_MAX_LINES) {
      errno = EINVAL;
      return -1;
    }
    gpiod_line_bulk_add(bulk, &chip->lines[offsets[i]]);
  }
  return 0;
}

int gpiod_line_request_bulk_output(gpiod_line_bulk* bulk, const char* consumer,
                                   const int* default_vals) {
  unsigned int offsets[GPIOD_LINE_BULK_MAX_LINES];
  gpiod_chip* chip = bulk_offsets(bulk, offsets);
  if (!chip) return -1;
  int values[GPIOD_LINE_BULK_MAX_LINES];
  for (unsigned int i = 0; i < bulk->num_lines; i++) values[i] = default_vals ? default_vals[i] : 0;
  if (sim_request_lines(chip->number, offsets, static_cast<int>(bulk->num_lines), values,
                        consumer) != 0)
    return -1;
  mark_requested(bulk, true);
  return 0;
}

int gpiod_line_set_value_bulk(gpiod_line_bulk* bulk, const int* values) {
  unsigned int offsets[GPIOD_LINE_BULK_MAX_LINES];
  gpiod_chip* chip = bulk_offsets(bulk, offsets);
  if (!chip) return -1;
  if (!values) {
    errno = EINVAL;
    return -1;
  }
  return sim_set_values(chip->number, offsets, static_cast<int>(bulk->num_lines), values);
}

void gpiod_line_release_bulk(gpiod_line_bulk* bulk) {
  unsigned int offsets[GPIOD_LINE_BULK_MAX_LINES];
  gpiod_chip* chip = bulk_offsets(bulk, offsets);
  if (!chip) return;
  sim_release_lines(chip->number, offsets, static_cast<int>(bulk->num_lines));
  mark_requested(bulk, false);
}

}  // extern "C"
