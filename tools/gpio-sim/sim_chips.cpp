#include "sim_chips.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Chip numbers the stand-in accepts ("/dev/gpiochip0" to "/dev/gpiochip63").
static constexpr int SIM_MAX_CHIPS = 64;
static constexpr char DEFAULT_CHIP_DIR[] = "/run/gpio-sim";
static constexpr char DEVICE_PREFIX[] = "/dev/gpiochip";

struct sim_chip {
  char consumer[64];
  bool requested[SIM_MAX_LINES];
  int value[SIM_MAX_LINES];
};

static sim_chip g_sim_chips[SIM_MAX_CHIPS];
// The agent drives its chips from one thread, but a test may not.
static std::mutex g_sim_mutex;

static const char* chip_dir() {
  const char* dir = getenv("GPIO_SIM_DIR");
  return dir && dir[0] ? dir : DEFAULT_CHIP_DIR;
}

static bool chip_file_path(int chip, char* out, size_t size) {
  int written = snprintf(out, size, "%s/gpiochip%d", chip_dir(), chip);
  return written > 0 && static_cast<size_t>(written) < size;
}

static bool chip_exists(int chip) {
  char path[512];
  return chip_file_path(chip, path, sizeof path) && access(path, F_OK) == 0;
}

// Parses "/dev/gpiochipN" strictly: decimal N, nothing after it.
static int chip_number(const char* path) {
  size_t prefix = sizeof DEVICE_PREFIX - 1;
  if (!path || strncmp(path, DEVICE_PREFIX, prefix) != 0) return -1;
  const char* digits = path + prefix;
  if (digits[0] < '0' || digits[0] > '9') return -1;
  char* end = nullptr;
  long n = strtol(digits, &end, 10);
  if (*end != '\0' || n >= SIM_MAX_CHIPS) return -1;
  return static_cast<int>(n);
}

static bool write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Lines: "consumer NAME" + 64 * "OFFSET VALUE".
static constexpr size_t SIM_FILE_SIZE = 64 + 16 + SIM_MAX_LINES * 8;

static size_t format_chip(const sim_chip& state, char* out, size_t size) {
  size_t used = static_cast<size_t>(snprintf(out, size, "consumer %s\n", state.consumer));
  for (unsigned int offset = 0; offset < SIM_MAX_LINES && used < size; offset++) {
    if (!state.requested[offset]) continue;
    used += static_cast<size_t>(
        snprintf(out + used, size - used, "%u %d\n", offset, state.value[offset]));
  }
  return used < size ? used : size - 1;
}

// Written beside the chip file and renamed over it, so a reader sees either
// the old or the new contents whole.
static void rewrite_chip_file(int chip) {
  char path[512];
  char temp[560];
  if (!chip_file_path(chip, path, sizeof path)) return;
  snprintf(temp, sizeof temp, "%s/.gpiochip%d.%d.tmp", chip_dir(), chip, static_cast<int>(getpid()));
  char text[SIM_FILE_SIZE];
  size_t length = format_chip(g_sim_chips[chip], text, sizeof text);
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool written = write_all(fd, text, length);
  close(fd);
  if (!written || rename(temp, path) != 0) unlink(temp);
}

int sim_chip_open(const char* path) {
  int chip = chip_number(path);
  if (chip < 0 || !chip_exists(chip)) {
    errno = ENOENT;
    return -1;
  }
  return chip;
}

static int fail(int error) {
  errno = error;
  return -1;
}

static bool offsets_valid(const unsigned int* offsets, int count) {
  for (int i = 0; i < count; i++)
    if (offsets[i] >= SIM_MAX_LINES) return false;
  return true;
}

int sim_request_lines(int chip, const unsigned int* offsets, int count, const int* values,
                      const char* consumer) {
  std::lock_guard<std::mutex> lock(g_sim_mutex);
  if (chip < 0 || chip >= SIM_MAX_CHIPS || count <= 0 || !offsets_valid(offsets, count))
    return fail(EINVAL);
  sim_chip& state = g_sim_chips[chip];
  for (int i = 0; i < count; i++)
    if (state.requested[offsets[i]]) return fail(EBUSY);
  if (!chip_exists(chip)) return fail(ENODEV);
  for (int i = 0; i < count; i++) {
    state.requested[offsets[i]] = true;
    state.value[offsets[i]] = values[i] ? 1 : 0;
  }
  snprintf(state.consumer, sizeof state.consumer, "%s", consumer ? consumer : "");
  rewrite_chip_file(chip);
  return 0;
}

int sim_set_values(int chip, const unsigned int* offsets, int count, const int* values) {
  std::lock_guard<std::mutex> lock(g_sim_mutex);
  if (chip < 0 || chip >= SIM_MAX_CHIPS || !offsets_valid(offsets, count)) return fail(EINVAL);
  sim_chip& state = g_sim_chips[chip];
  for (int i = 0; i < count; i++)
    if (!state.requested[offsets[i]]) return fail(EPERM);
  if (!chip_exists(chip)) return fail(ENODEV);
  for (int i = 0; i < count; i++) state.value[offsets[i]] = values[i] ? 1 : 0;
  rewrite_chip_file(chip);
  return 0;
}

static bool any_requested(const sim_chip& state) {
  for (bool requested : state.requested)
    if (requested) return true;
  return false;
}

void sim_release_lines(int chip, const unsigned int* offsets, int count) {
  std::lock_guard<std::mutex> lock(g_sim_mutex);
  if (chip < 0 || chip >= SIM_MAX_CHIPS || !offsets_valid(offsets, count)) return;
  sim_chip& state = g_sim_chips[chip];
  bool released = false;
  for (int i = 0; i < count; i++) {
    released = released || state.requested[offsets[i]];
    state.requested[offsets[i]] = false;
  }
  if (!released) return;
  if (!any_requested(state)) state.consumer[0] = '\0';
  if (chip_exists(chip)) rewrite_chip_file(chip);
}
