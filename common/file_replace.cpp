#include "common/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace file_replace {

namespace {

// Ends a failed replacement: the temporary file goes, errno stays that of
// the step that failed.
void give_up(replacement& r, failure step) {
  int saved = errno;
  if (r.fd >= 0) close(r.fd);
  r.fd = -1;
  unlink(r.temp.c_str());
  r.failed = step;
  errno = saved;
}

// The rename is only durable once the folder that holds the name is.
void sync_folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

replacement begin(const std::string& path, mode_t mode, mode_rule rule) {
  replacement r;
  r.path = path;
  r.temp = path + TEMP_SUFFIX;
  struct stat old {};
  bool keep_old = rule == mode_rule::keep_old && stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (keep_old) mode = old.st_mode & 07777;
  unlink(r.temp.c_str());  // what a replacement cut short left behind
  r.fd = open(r.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (r.fd < 0) {
    r.failed = failure::create;
    return r;
  }
  if (keep_old && fchown(r.fd, old.st_uid, old.st_gid) != 0) {
    // Not this process's to give: the file stays its own, with the old mode.
  }
  if (fchmod(r.fd, mode) != 0) give_up(r, failure::mode);
  return r;
}

bool write(replacement& r, const void* data, size_t size) {
  if (r.fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(r.fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      give_up(r, failure::write);
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool finish(replacement& r) {
  if (r.fd < 0) return false;
  if (fsync(r.fd) != 0) {
    give_up(r, failure::flush);
    return false;
  }
  int fd = r.fd;
  r.fd = -1;
  if (close(fd) != 0) {
    give_up(r, failure::close);
    return false;
  }
  if (rename(r.temp.c_str(), r.path.c_str()) != 0) {
    give_up(r, failure::rename);
    return false;
  }
  sync_folder_of(r.path);
  return true;
}

void abandon(replacement& r) {
  if (r.fd >= 0) give_up(r, r.failed);
}

failure replace(const std::string& path, const void* data, size_t size, mode_t mode, mode_rule rule) {
  replacement r = begin(path, mode, rule);
  if (write(r, data, size)) finish(r);
  return r.failed;
}

}  // namespace file_replace
