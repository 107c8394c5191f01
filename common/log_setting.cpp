#include "common/log_setting.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

int debug_setting_of(const char* value) {
  if (value == nullptr || value[0] == '\0' || strcmp(value, "0") == 0) return 0;
  if (strcmp(value, "1") == 0) return 1;
  return -1;
}

int journal_stream_matches(const char* journal_stream, int fd) {
  if (journal_stream == nullptr) return 0;
  const char* text = journal_stream;
  unsigned long long numbers[2];
  for (int i = 0; i < 2; ++i) {
    if (*text < '0' || *text > '9') return 0;
    char* end = nullptr;
    errno = 0;
    numbers[i] = strtoull(text, &end, 10);
    if (errno != 0) return 0;
    if (*end != (i == 0 ? ':' : '\0')) return 0;
    text = end + 1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) return 0;
  return static_cast<unsigned long long>(status.st_dev) == numbers[0] &&
         static_cast<unsigned long long>(status.st_ino) == numbers[1];
}
