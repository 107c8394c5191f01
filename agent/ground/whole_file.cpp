#include "agent/ground/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// A directory opens too, and seeks to a nonsense length; errno tells why not.
bool is_regular_file(FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return false;
}

char* fail(FILE* file, whole_file_failure reason, whole_file_failure* failure) {
  int saved = errno;
  if (file != nullptr) fclose(file);
  errno = saved;
  *failure = reason;
  return nullptr;
}

}  // namespace

char* read_whole_file(const char* path, whole_file_failure* failure) {
  *failure = whole_file_failure::none;
  FILE* file = fopen(path, "rb");
  if (file == nullptr || !is_regular_file(file))
    return fail(file, whole_file_failure::cannot_open, failure);
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (length < 0 || fseek(file, 0, SEEK_SET) != 0)
    return fail(file, whole_file_failure::cannot_open, failure);
  char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (text == nullptr) return fail(file, whole_file_failure::no_memory, failure);
  size_t got = fread(text, 1, static_cast<size_t>(length), file);
  text[got] = '\0';
  fclose(file);
  return text;
}
