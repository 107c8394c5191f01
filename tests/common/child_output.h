// Runs a piece of a test in a child process and collects what it writes on
// standard output and error (one pipe): for code that reads its
// environment once per process, as both programs' logs do.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace child_output {

// The "DEVICE:INODE" of the file open on fd, as systemd's JOURNAL_STREAM
// names a stream.
inline std::string stream_of(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return "";
  return std::to_string(static_cast<unsigned long long>(status.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(status.st_ino));
}

struct result {
  bool ended_well = false;  // exited with status 0
  std::string text;
};

// body gets the pipe's stream ("DEVICE:INODE").
inline result run(const std::function<void(const std::string& pipe_stream)>& body) {
  result out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    body(stream_of(STDOUT_FILENO));
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) out.text.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child)
    out.ended_well = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

}  // namespace child_output
