#include "agent/core/config_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t COPY_CHUNK = 4096;      // files are copied in chunks of this size
constexpr mode_t NEW_FILE_MODE = 0644;   // a file that replaces none
constexpr const char* TEMP_SUFFIX = ".tmp";  // the new text, until it is renamed into place

bool write_all(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool copy_into(FILE* from, int fd) {
  static char chunk[COPY_CHUNK];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, from)) > 0)
    if (!write_all(fd, chunk, n)) return false;
  return !ferror(from);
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

// Writes the bytes of source, from its current position, into temp. The
// file takes the mode, and where the agent may give them the owner and
// group, of the file at like (the one it is to replace), so that the panel
// can go on writing it.
bool write_copy(FILE* source, const std::string& temp, const std::string& like) {
  struct stat old {};
  bool replaces = stat(like.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  mode_t mode = replaces ? (old.st_mode & 07777) : NEW_FILE_MODE;
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = copy_into(source, fd);
  if (replaces) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not the agent's to give: the file stays its own, with the old mode.
    }
  }
  ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
  }
  return ok;
}

// Renames temp over path: a reader, or a power cut, sees the old file or
// the whole new one.
bool put_in_place(const std::string& temp, const std::string& path) {
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return false;
  }
  sync_folder_of(path);
  return true;
}

// Compares two open files from their start.
bool same_content(FILE* a, FILE* b) {
  static char chunk_a[COPY_CHUNK];
  static char chunk_b[COPY_CHUNK];
  for (;;) {
    size_t na = fread(chunk_a, 1, sizeof chunk_a, a);
    size_t nb = fread(chunk_b, 1, sizeof chunk_b, b);
    if (na != nb || memcmp(chunk_a, chunk_b, na) != 0) return false;
    if (na == 0) return !ferror(a) && !ferror(b);
  }
}

bool same_files(const std::string& a, const std::string& b) {
  FILE* fa = fopen(a.c_str(), "rb");
  FILE* fb = fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr && same_content(fa, fb);
  if (fa != nullptr) fclose(fa);
  if (fb != nullptr) fclose(fb);
  return same;
}

// Keeps the file that failed to load beside it, unless it is the factory
// copy itself: a factory copy that does not load either must not replace
// the user's broken file, the one worth looking at.
void keep_broken_copy(const std::string& config, const std::string& restored) {
  FILE* broken = fopen(config.c_str(), "rb");
  if (broken == nullptr) return;  // nothing there to keep
  std::string kept = config + BROKEN_CONFIG_SUFFIX;
  std::string temp = kept + TEMP_SUFFIX;
  bool differs = !same_files(config, restored);
  if (differs) {
    if (write_copy(broken, temp, kept) && put_in_place(temp, kept))
      printf("OBD2_INFO : Broken config kept as %s\n", kept.c_str());
    else
      perror("OBD2_ERROR : Failed to keep the broken config file");
  }
  fclose(broken);
}

}  // namespace

int restore_default_config(const char* config_path, const char* factory_path) {
  std::string config = config_path;
  std::string temp = config + TEMP_SUFFIX;
  bool restored = false;
  FILE* factory = fopen(factory_path, "rb");
  if (factory != nullptr) {
    bool copied = write_copy(factory, temp, config);
    fclose(factory);
    if (copied) keep_broken_copy(config, temp);
    restored = copied && put_in_place(temp, config);
    if (!restored) perror("OBD2_ERROR : Failed to write the factory config");
  }
  printf(restored ? "Default config restored successfully.\n"
                  : "OBD2_ERROR : Failed to restore default config file!\n");
  return restored ? 1 : 0;
}
