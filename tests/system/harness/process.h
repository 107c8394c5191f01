// One program run by a scenario, its stdout and stderr captured in one file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness/paths.h"

namespace harness {

class process {
 public:
  // label names the log file (<scenario_dir>/<label>.log); argv[0] is the
  // program path; extra_env entries ("NAME=value") are added to or replace
  // the test's own environment (LD_PRELOAD=..., QT_QPA_PLATFORM=...).
  process(std::string label, std::vector<std::string> argv,
          std::vector<std::string> extra_env = {});
  ~process();
  process(const process&) = delete;
  process& operator=(const process&) = delete;

  // Folder the program starts in (default: the test's own); before start().
  void set_working_dir(std::string dir) { working_dir_ = std::move(dir); }
  // Starts (or starts again, appending to the same log); false on failure.
  bool start();
  // SIGTERM, then SIGKILL when it has not ended within 5 s.
  void stop();
  bool running();
  // Exit status as waitpid reports it, once the process has ended.
  std::optional<int> wait_for_exit(std::chrono::milliseconds bound = DEFAULT_WAIT);
  pid_t pid() const { return pid_; }

  // Everything it wrote so far, and the same cut into lines.
  std::string output() const;
  std::vector<std::string> lines() const;
  // Lines containing text (a line equal to text counts too).
  int count_lines(const std::string& text) const;
  // Waits until at least count lines contain text; false when the bound
  // passes or the process ends first.
  bool wait_for_line(const std::string& text, std::chrono::milliseconds bound = DEFAULT_WAIT,
                     int count = 1);
  const std::string& log_path() const { return log_path_; }

 private:
  void reap(int options);

  std::string label_;
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  std::string log_path_;
  std::string working_dir_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
};

}  // namespace harness
