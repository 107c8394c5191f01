// Replacing a whole file so that a reader, or a power cut, finds the old file
// or the whole new one, never a part of one: the new bytes go into a
// temporary file beside it (same folder, so the rename stays on one file
// system), are flushed to the disk, and the temporary file is renamed over
// the old one; the folder is flushed last, so that the rename lasts too.
//
// The temporary file is PATH + ".tmp", one per file: a replacement that was
// cut short (a killed writer) leaves at most that one file, which the next
// replacement of PATH removes first. One writer per file at a time.
//
//   file_replace::replacement r = file_replace::begin(path, 0644, file_replace::mode_rule::fixed);
//   bool ok = file_replace::write(r, text, length) && file_replace::finish(r);
//   // on failure r.failed names the step and errno says why; the old file
//   // stays and no temporary file is left
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace file_replace {

inline constexpr const char* TEMP_SUFFIX = ".tmp";

// The step at which a replacement failed.
enum class failure {
  none,
  create,  // the temporary file could not be made
  mode,    // its permission bits could not be set
  write,   // the new bytes could not all be written
  flush,   // they could not be flushed to the disk
  close,   // the temporary file could not be closed
  rename,  // it could not be renamed over the file
};

// The permission bits of the new file.
enum class mode_rule {
  fixed,     // the mode given, whatever the old file had
  keep_old,  // the old file's mode, and its owner and group where this process
             // may give them; the mode given when there is no old file
};

// A replacement under way, from begin() to finish() or abandon().
struct replacement {
  std::string path;  // the file being replaced
  std::string temp;  // path + TEMP_SUFFIX, holding the new bytes
  int fd = -1;       // open on temp until finish() or abandon(); -1 when begin() failed
  failure failed = failure::none;
};

// Makes the temporary file, empty, with its permission bits set. On failure
// fd is -1, failed says the step and errno why (and write() and finish()
// return false at once). Every step below removes the temporary file when it
// fails.
replacement begin(const std::string& path, mode_t mode, mode_rule rule);

// Appends size bytes to the new file; false when they could not all be
// written (failure::write) or the replacement had already failed.
bool write(replacement& r, const void* data, size_t size);

// Flushes and closes the new file, renames it over the old one and flushes
// the folder. On failure the temporary file is removed, the old file stays,
// failed says the step and errno why.
bool finish(replacement& r);

// Gives up a replacement that has not failed, for a reason of the caller's
// (a source it cannot read): closes and removes the temporary file, errno kept.
void abandon(replacement& r);

// The whole replacement of path by size bytes of data; failure::none when done.
failure replace(const std::string& path, const void* data, size_t size, mode_t mode, mode_rule rule);

}  // namespace file_replace
