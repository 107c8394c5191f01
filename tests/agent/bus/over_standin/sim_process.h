// ecu-sim as a child process on the test's bus: its scenario written to a
// private file, its standard input for commands, its standard output read
// line by line with a bound.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

inline constexpr int SIM_LINE_WAIT_MS = 5000;  // bound on waiting for a line that must come

class sim_process {
 public:
  explicit sim_process(const std::string& scenario_json) {
    char path[] = "/tmp/ecu-sim-scenario-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return;
    path_ = path;
    write_scenario(scenario_json);
    close(fd);
  }
  ~sim_process() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (to_sim_ >= 0) close(to_sim_);
    if (from_sim_ >= 0) close(from_sim_);
    if (!path_.empty()) unlink(path_.c_str());
  }

  void write_scenario(const std::string& scenario_json) {
    FILE* file = fopen(path_.c_str(), "w");
    if (file == nullptr) return;
    fputs(scenario_json.c_str(), file);
    fclose(file);
  }

  // In a cross-built tree ecu-sim is a target binary: it runs through the
  // same emulator as the tests (OBD_TARGET_EMULATOR, words separated by spaces).
  static std::vector<std::string> emulator_words() {
    std::vector<std::string> words;
#ifdef OBD_TARGET_EMULATOR
    std::istringstream text(OBD_TARGET_EMULATOR);
    for (std::string word; text >> word;) words.push_back(word);
#endif
    return words;
  }

  // Starts it and waits for its ready line; false when it did not come.
  bool start() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) < 0 || pipe2(out, O_CLOEXEC) < 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> words = emulator_words();
    words.push_back(std::string(OBD_BIN_DIR) + "/ecu-sim");
    words.push_back(path_);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The simulator speaks the bus directly: the stand-in this test
    // preloads is not for it (and a sanitizer runtime would refuse it).
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (strncmp(*e, "LD_PRELOAD=", 11) != 0) env.push_back(*e);
    }
    env.push_back(nullptr);
    int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_sim_ = in[1];
    from_sim_ = out[0];
    if (failed != 0) {
      pid_ = -1;
      return false;
    }
    return wait_line("ecu-sim: ready on can0");
  }

  void command(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(write(to_sim_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  void signal(int number) { kill(pid_, number); }

  // Reads lines until one equals `wanted`; false when the bound passed first.
  bool wait_line(const std::string& wanted) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SIM_LINE_WAIT_MS);
    for (;;) {
      size_t end;
      while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        lines_.push_back(line);
        if (line == wanted) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      struct pollfd p = {from_sim_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      ssize_t got = read(from_sim_, chunk, sizeof chunk);
      if (got <= 0) return false;
      pending_.append(chunk, got);
    }
  }

  // Every line read so far.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::string path_;
  pid_t pid_ = -1;
  int to_sim_ = -1;
  int from_sim_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};
