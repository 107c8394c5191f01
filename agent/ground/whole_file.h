// Reading a whole file into memory, for the JSON files the agent loads.
// Only a regular file is read, never through a link in its last component,
// and only up to the size its name allows (common/regular_file.h): a FIFO
// put there cannot hang the OBD thread, a link cannot make it read another
// file, and a huge file cannot take its memory.
#pragma once

#include <cstddef>
#include <cstdio>

enum class whole_file_failure {
  none,
  cannot_open,  // nothing there, or open failed (errno says why)
  refused,      // not a regular file, a link, or too large: already logged with the reason
  no_memory,    // the buffer could not be allocated
};

// The whole file as a NUL-terminated text from malloc (the caller frees it);
// nullptr on failure, with the reason in *failure. A file that shrinks while
// it is read is read as far as it goes; one that grows past its limit is
// refused.
char* read_whole_file(const char* path, whole_file_failure* failure);

// The same file opened as a stream for reading ("rb"), or nullptr after the
// same refusal, for a caller that copies or compares it in chunks and so may
// allow any size (SIZE_MAX).
FILE* open_regular_stream(const char* path, size_t max_size);
