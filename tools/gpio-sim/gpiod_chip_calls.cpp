// Opening and closing a simulated chip: the same entry points in libgpiod
// 1.6 and 2.
#include <gpiod.h>

#include <cerrno>
#include <new>

#include "sim_chip_handle.h"

extern "C" {

gpiod_chip* gpiod_chip_open(const char* path) {
  int number = sim_chip_open(path);
  if (number < 0) return nullptr;
  auto* chip = new (std::nothrow) gpiod_chip{};
  if (!chip) {
    errno = ENOMEM;
    return nullptr;
  }
  chip->number = number;
  for (unsigned int offset = 0; offset < SIM_MAX_LINES; offset++)
    chip->lines[offset] = gpiod_line{chip, offset, false};
  return chip;
}

// As in libgpiod 1.6, closing releases the lines requested through the chip's
// line handles; libgpiod 2 requests outlive their chip and are not touched.
void gpiod_chip_close(gpiod_chip* chip) {
  if (!chip) return;
  for (gpiod_line& line : chip->lines) {
    if (!line.requested) continue;
    sim_release_lines(chip->number, &line.offset, 1);
    line.requested = false;
  }
  delete chip;
}

}  // extern "C"
