// The chip handle the stand-in hands out for "/dev/gpiochipN", shared by its
// libgpiod 1.6 and libgpiod 2 entry points. The line handles are those of
// libgpiod 1.6; the libgpiod 2 entry points use only the chip number.
#pragma once

#include "sim_chips.h"

struct gpiod_chip;

struct gpiod_line {
  gpiod_chip* chip;
  unsigned int offset;
  bool requested;
};

struct gpiod_chip {
  int number;
  gpiod_line lines[SIM_MAX_LINES];
};
