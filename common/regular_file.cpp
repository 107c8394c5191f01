#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace regular_file {

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// The reason is set by the caller or is `text`.
opened refuse(opened file, int error, const char* text) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  file.error = error;
  if (text != nullptr) snprintf(file.reason, sizeof file.reason, "%s", text);
  return file;
}

opened refuse_kind(opened file, int error, const char* kind) {
  snprintf(file.reason, sizeof file.reason, "%s, not a regular file", kind);
  return refuse(file, error, nullptr);
}

const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

size_t max_size_of(const char* path) {
  const char* name = base_name(path);
  if (strcmp(name, "ecu_info.json") == 0) return ECU_INFO_JSON_MAX_SIZE;
  if (strcmp(name, "log.json") == 0 || strcmp(name, "version.json") == 0)
    return SMALL_JSON_MAX_SIZE;
  return CONFIG_JSON_MAX_SIZE;
}

opened open_for_reading(const char* path, size_t max_size) {
  opened file;
  file.fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) {
    int error = errno;
    // O_NOFOLLOW answers a link in the last component with ELOOP.
    if (error == ELOOP) return refuse_kind(file, error, "a symbolic link");
    return refuse(file, error, strerror(error));
  }
  struct stat info {};
  if (fstat(file.fd, &info) != 0) return refuse(file, errno, strerror(errno));
  if (!S_ISREG(info.st_mode))
    return refuse_kind(file, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, kind_of(info.st_mode));
  if (static_cast<unsigned long long>(info.st_size) > max_size) {
    snprintf(file.reason, sizeof file.reason, "larger than %zu bytes", max_size);
    return refuse(file, EFBIG, nullptr);
  }
  // Reads wait again, as for any file: only the open had to not wait.
  int flags = fcntl(file.fd, F_GETFL);
  if (flags < 0 || fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return refuse(file, errno, strerror(errno));
  file.size = static_cast<size_t>(info.st_size);
  return file;
}

bool read_all(int fd, char* text, size_t capacity, size_t* length) {
  size_t total = 0;
  while (total < capacity) {
    ssize_t n = read(fd, text + total, capacity - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  *length = total;
  return true;
}

}  // namespace regular_file
