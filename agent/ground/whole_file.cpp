#include "agent/ground/whole_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/regular_file.h"

namespace {

char* fail(int fd, whole_file_failure reason, whole_file_failure* failure) {
  int saved = errno;
  if (fd >= 0) close(fd);
  errno = saved;
  *failure = reason;
  return nullptr;
}

// Open failures other than a plain errno (ENOENT, EACCES, ...) are a file
// that must not be read; their reason goes to the log here, once for every
// caller.
int open_checked(const char* path, size_t limit, whole_file_failure* failure) {
  regular_file::opened file = regular_file::open_for_reading(path, limit);
  if (file.fd >= 0) return file.fd;
  bool refused = file.error == EFBIG || file.error == ELOOP || file.error == EINVAL ||
                 file.error == EISDIR;
  if (refused) printf("OBD2_ERROR : %s refused: %s\n", path, file.reason);
  *failure = refused ? whole_file_failure::refused : whole_file_failure::cannot_open;
  errno = file.error;
  return -1;
}

}  // namespace

char* read_whole_file(const char* path, whole_file_failure* failure) {
  *failure = whole_file_failure::none;
  const size_t limit = regular_file::max_size_of(path);
  int fd = open_checked(path, limit, failure);
  if (fd < 0) return nullptr;
  // One byte more than the limit tells a file that grew past it.
  char* text = static_cast<char*>(malloc(limit + 2));
  if (text == nullptr) return fail(fd, whole_file_failure::no_memory, failure);
  size_t got = 0;
  bool read_ok = regular_file::read_all(fd, text, limit + 1, &got);
  if (!read_ok) {
    free(text);
    return fail(fd, whole_file_failure::cannot_open, failure);
  }
  close(fd);
  if (got > limit) {
    free(text);
    printf("OBD2_ERROR : %s refused: larger than %zu bytes\n", path, limit);
    *failure = whole_file_failure::refused;
    return nullptr;
  }
  text[got] = '\0';
  return text;
}

FILE* open_regular_stream(const char* path, size_t max_size) {
  whole_file_failure failure;
  int fd = open_checked(path, max_size, &failure);
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) close(fd);
  return stream;
}
