// Reading a whole file into memory, for the JSON files the agent loads.
#pragma once

enum class whole_file_failure {
  none,
  cannot_open,  // fopen failed, or not a regular file, or its length unknown (errno says why)
  no_memory,    // the buffer could not be allocated
};

// The whole file as a NUL-terminated text from malloc (the caller frees it);
// nullptr on failure, with the reason in *failure. A file that shrinks while
// it is read is read as far as it goes.
char* read_whole_file(const char* path, whole_file_failure* failure);
