// Captures what the code under test prints on standard output, until
// finish() gives it back (so that test failures print normally again).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

class stdout_capture {
 public:
  stdout_capture() {
    fflush(stdout);
    file_ = tmpfile();
    saved_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~stdout_capture() {
    finish();
    fclose(file_);
  }
  stdout_capture(const stdout_capture&) = delete;
  stdout_capture& operator=(const stdout_capture&) = delete;

  // Ends the capture and returns everything printed during it.
  std::string finish() {
    if (saved_ >= 0) {
      fflush(stdout);
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
      saved_ = -1;
    }
    std::string out;
    rewind(file_);
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file_)) > 0;) out.append(chunk, n);
    return out;
  }

 private:
  FILE* file_;
  int saved_;
};
