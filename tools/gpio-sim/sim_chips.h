// Simulated GPIO chips behind the libgpiod stand-in. Chip N exists while the
// file gpiochipN exists in the chip directory; after every request, value
// change or release the file is rewritten, atomically, with what is driven:
//
//   consumer NAME
//   OFFSET VALUE      one line per requested line, ascending offsets
//
// The directory is /run/gpio-sim; tests may point GPIO_SIM_DIR elsewhere.
#pragma once

// Lines each simulated chip offers (offsets 0 to 63).
inline constexpr unsigned int SIM_MAX_LINES = 64;

// The chip number of a "/dev/gpiochipN" path whose chip exists; -1 with
// errno ENOENT otherwise.
int sim_chip_open(const char* path);

// Requests count lines of chip as outputs driving values, under consumer;
// 0, or -1 with errno (EINVAL bad offset, EBUSY already requested, ENODEV
// chip gone).
int sim_request_lines(int chip, const unsigned int* offsets, int count, const int* values,
                      const char* consumer);

// Drives count requested lines; 0, or -1 with errno (EPERM a line not
// requested, ENODEV chip gone).
int sim_set_values(int chip, const unsigned int* offsets, int count, const int* values);

// Releases count lines; lines not requested are skipped.
void sim_release_lines(int chip, const unsigned int* offsets, int count);
