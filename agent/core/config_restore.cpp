#include "agent/core/config_restore.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "agent/ground/whole_file.h"
#include "common/file_replace.h"

namespace {

constexpr size_t COPY_CHUNK = 4096;      // files are copied in chunks of this size
constexpr mode_t NEW_FILE_MODE = 0644;   // a file that replaces none

bool copy_into(FILE* from, file_replace::replacement& to) {
  static char chunk[COPY_CHUNK];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, from)) > 0)
    if (!file_replace::write(to, chunk, n)) return false;
  return !ferror(from);
}

// Starts replacing path by the bytes of source, from its current position.
// The new file takes the mode, and where the agent may give them the owner
// and group, of the file it replaces, so that the panel can go on writing it.
// Gone again when the copy fails.
bool begin_copy(FILE* source, const std::string& path, file_replace::replacement& copy) {
  copy = file_replace::begin(path, NEW_FILE_MODE, file_replace::mode_rule::keep_old);
  bool copied = copy_into(source, copy);
  if (!copied) file_replace::abandon(copy);
  return copied;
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
  FILE* fa = open_regular_stream(a.c_str(), SIZE_MAX);
  FILE* fb = open_regular_stream(b.c_str(), SIZE_MAX);
  bool same = fa != nullptr && fb != nullptr && same_content(fa, fb);
  if (fa != nullptr) fclose(fa);
  if (fb != nullptr) fclose(fb);
  return same;
}

// Keeps the file that failed to load beside it, unless it is the factory
// copy itself: a factory copy that does not load either must not replace
// the user's broken file, the one worth looking at.
void keep_broken_copy(const std::string& config, const std::string& restored) {
  // A FIFO, device or link in its place was refused, and said so, by the
  // load: it is not kept, and not said again.
  struct stat info {};
  if (lstat(config.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (!same_files(config, restored)) keep_broken_config(config.c_str());
}

}  // namespace

int restore_default_config(const char* config_path, const char* factory_path) {
  std::string config = config_path;
  bool restored = false;
  FILE* factory = open_regular_stream(factory_path, SIZE_MAX);
  if (factory != nullptr) {
    file_replace::replacement copy;
    bool copied = begin_copy(factory, config, copy);
    fclose(factory);
    // Compared with the copy, not the factory file: that is read only once.
    if (copied) keep_broken_copy(config, copy.temp);
    restored = copied && file_replace::finish(copy);
    if (!restored) perror("OBD2_ERROR : Failed to write the factory config");
  }
  printf(restored ? "Default config restored successfully.\n"
                  : "OBD2_ERROR : Failed to restore default config file!\n");
  return restored ? 1 : 0;
}
