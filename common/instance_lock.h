// One running instance per program: an exclusive flock on PROGRAM.lock in the
// runtime directory, held until the process ends. The file names the holder's
// process id, so a second instance can say who runs.
//
// The runtime directory is the first of: /run/quarn (an installed unit: every
// instance looks there, whoever starts it), $RUNTIME_DIRECTORY (a service's
// own), $XDG_RUNTIME_DIR (a desktop session), /tmp.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace instance_lock {

inline constexpr const char* UNIT_RUNTIME_DIR = "/run/quarn";
inline constexpr int HOLDER_READ_TRIES = 50;      // the holder writes its id just after locking:
inline constexpr useconds_t HOLDER_READ_PAUSE_US = 2000;  // up to 0.1 s for it to appear

inline bool is_directory(const char* path) {
  struct stat st;
  return path != nullptr && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

inline std::string runtime_dir(const char* unit_dir = UNIT_RUNTIME_DIR) {
  if (is_directory(unit_dir)) return unit_dir;
  for (const char* name : {"RUNTIME_DIRECTORY", "XDG_RUNTIME_DIR"}) {
    const char* dir = getenv(name);
    // systemd lists several directories separated by colons: the first is ours.
    if (dir != nullptr && dir[0] == '/') {
      std::string first(dir, strcspn(dir, ":"));
      if (is_directory(first.c_str())) return first;
    }
  }
  return "/tmp";
}

inline std::string lock_path(const std::string& dir, const char* program) {
  return dir + "/" + program + ".lock";
}

// The process id the holder wrote, or 0 when none can be read.
inline long read_holder(int fd) {
  for (int attempt = 0; attempt < HOLDER_READ_TRIES; ++attempt) {
    char text[32] = {0};
    ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got > 0) {
      char* end = nullptr;
      long pid = strtol(text, &end, 10);
      if (pid > 0 && end != text) return pid;
    }
    usleep(HOLDER_READ_PAUSE_US);
  }
  return 0;
}

inline void write_holder(int fd) {
  struct stat st;
  // Only a file of our own is rewritten (never one another user left behind).
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) return;
  char text[32];
  int length = snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) == 0 && length > 0) {
    ssize_t ignored = pwrite(fd, text, static_cast<size_t>(length), 0);
    (void)ignored;
  }
}

// Takes the lock of program. Returns the descriptor that holds it (keep it
// open; it is not inherited by programs started later), or -1 after printing
// on standard error why this instance must not run.
inline int take(const char* program, const std::string& dir = runtime_dir()) {
  const std::string path = lock_path(dir, program);
  // O_NOFOLLOW: in a shared folder such as /tmp a planted link leads nowhere.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    fprintf(stderr, "%s: cannot open the instance lock %s: %s\n", program, path.c_str(), strerror(errno));
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fprintf(stderr, "%s: the instance lock %s is not a plain file\n", program, path.c_str());
    close(fd);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    if (why == EWOULDBLOCK) {
      const long holder = read_holder(fd);
      if (holder > 0)
        fprintf(stderr, "%s: already running as process %ld (it holds %s); this one exits\n", program,
                holder, path.c_str());
      else
        fprintf(stderr, "%s: already running (another process holds %s); this one exits\n", program,
                path.c_str());
    } else {
      fprintf(stderr, "%s: cannot lock %s: %s\n", program, path.c_str(), strerror(why));
    }
    close(fd);
    return -1;
  }
  write_holder(fd);
  return fd;
}

}  // namespace instance_lock
