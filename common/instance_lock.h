// One running instance per program: an exclusive flock on PROGRAM.lock in the
// runtime directory, held until the process ends. The file names the holder's
// process id, so a second instance can say who runs.
//
// The lock lies in the first of these folders that exists and can hold it:
// /run/quarn (an installed unit: every instance looks there, whoever starts
// it), $RUNTIME_DIRECTORY (a service's own), $XDG_RUNTIME_DIR (a desktop
// session), /tmp.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace instance_lock {

inline constexpr const char* UNIT_RUNTIME_DIR = "/run/quarn";
inline constexpr int HOLDER_READ_TRIES = 50;      // the holder writes its id just after locking:
inline constexpr useconds_t HOLDER_READ_PAUSE_US = 2000;  // up to 0.1 s for it to appear

inline bool is_directory(const char* path) {
  struct stat st;
  return path != nullptr && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders that may hold the lock, in order of preference.
inline std::vector<std::string> candidate_dirs(const char* unit_dir = UNIT_RUNTIME_DIR) {
  std::vector<std::string> dirs;
  auto add = [&dirs](const std::string& dir) {
    if (is_directory(dir.c_str()) && std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
      dirs.push_back(dir);
  };
  add(unit_dir);
  for (const char* name : {"RUNTIME_DIRECTORY", "XDG_RUNTIME_DIR"}) {
    const char* dir = getenv(name);
    // systemd lists several directories separated by colons: the first is ours.
    if (dir != nullptr && dir[0] == '/') add(std::string(dir, strcspn(dir, ":")));
  }
  add("/tmp");
  return dirs;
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

// What take_in and take return besides a descriptor.
inline constexpr int HELD_ELSEWHERE = -1;  // another process runs: this one must not
inline constexpr int NOT_LOCKED = -2;      // no lock could be made here (why is printed)

// Takes the lock of program in dir. Returns the descriptor that holds it
// (keep it open; programs started later do not inherit it), HELD_ELSEWHERE
// after printing who holds it, or NOT_LOCKED after printing why.
inline int take_in(const char* program, const std::string& dir) {
  const std::string path = lock_path(dir, program);
  // O_NOFOLLOW: in a shared folder such as /tmp a planted link leads nowhere.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // Another user's lock file: reading is enough to lock it.
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    fprintf(stderr, "%s: cannot open the instance lock %s: %s\n", program, path.c_str(), strerror(errno));
    return NOT_LOCKED;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fprintf(stderr, "%s: the instance lock %s is not a plain file\n", program, path.c_str());
    close(fd);
    return NOT_LOCKED;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    if (why != EWOULDBLOCK) {
      fprintf(stderr, "%s: cannot lock %s: %s\n", program, path.c_str(), strerror(why));
      close(fd);
      return NOT_LOCKED;
    }
    const long holder = read_holder(fd);
    if (holder > 0)
      fprintf(stderr, "%s: already running as process %ld (it holds %s); this one exits\n", program,
              holder, path.c_str());
    else
      fprintf(stderr, "%s: already running (another process holds %s); this one exits\n", program,
              path.c_str());
    close(fd);
    return HELD_ELSEWHERE;
  }
  write_holder(fd);
  return fd;
}

// Takes the lock of program in the first folder that can hold it. A folder
// that cannot (read-only, not ours) passes to the next; when none can, the
// program runs unguarded, as it did before the lock, rather than not at all.
inline int take(const char* program) {
  for (const std::string& dir : candidate_dirs()) {
    const int result = take_in(program, dir);
    if (result != NOT_LOCKED) return result;
  }
  fprintf(stderr, "%s: no folder takes the instance lock; running without it\n", program);
  return NOT_LOCKED;
}

}  // namespace instance_lock
