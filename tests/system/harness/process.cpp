#include "harness/process.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>

#include "harness/wait_until.h"

extern char** environ;

namespace harness {

namespace {

constexpr std::chrono::milliseconds STOP_GRACE{5000};
constexpr size_t FAILURE_TAIL_LINES = 80;

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra)
      if (x.substr(0, x.find('=')) == name) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// In a cross-built tree the programs under <build>/bin are target binaries:
// they run through the same emulator as the tests (OBD_TARGET_EMULATOR, its
// words separated by spaces). Host programs such as mosquitto run directly.
std::vector<std::string> runnable_here(std::vector<std::string> argv) {
#ifdef OBD_TARGET_EMULATOR
  const std::string build_programs = std::string(OBD_BUILD_DIR) + "/bin/";
  if (argv.empty() || argv[0].rfind(build_programs, 0) != 0) return argv;
  std::vector<std::string> out;
  std::istringstream words(OBD_TARGET_EMULATOR);
  for (std::string word; words >> word;) out.push_back(word);
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
#else
  return argv;
#endif
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

process::process(std::string label, std::vector<std::string> argv,
                 std::vector<std::string> extra_env)
    : label_(std::move(label)),
      argv_(runnable_here(std::move(argv))),
      env_(merged_environment(extra_env)) {
  log_path_ = scenario_dir() + "/" + label_ + ".log";
}

process::~process() {
  stop();
  if (::testing::Test::HasFailure()) {
    std::vector<std::string> all = lines();
    size_t first = all.size() > FAILURE_TAIL_LINES ? all.size() - FAILURE_TAIL_LINES : 0;
    std::ostringstream tail;
    for (size_t i = first; i < all.size(); ++i) tail << "  | " << all[i] << "\n";
    printf("---- %s (%s), last %zu lines:\n%s", label_.c_str(), log_path_.c_str(),
           all.size() - first, tail.str().c_str());
  }
}

bool process::start() {
  require_sandbox();
  if (pid_ > 0 && running()) return true;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (!working_dir_.empty())
    posix_spawn_file_actions_addchdir_np(&actions, working_dir_.c_str());
  std::vector<char*> argv = c_strings(argv_);
  std::vector<char*> envp = c_strings(env_);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv_[0] << ": " << strerror(rc);
    return false;
  }
  pid_ = pid;
  exit_status_.reset();
  return true;
}

void process::reap(int options) {
  if (pid_ <= 0 || exit_status_) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, options);
  if (r == pid_) exit_status_ = status;
  if (r < 0 && errno == ECHILD) exit_status_ = -1;
}

bool process::running() {
  reap(WNOHANG);
  return pid_ > 0 && !exit_status_;
}

std::optional<int> process::wait_for_exit(std::chrono::milliseconds bound) {
  wait_until([this] { return !running(); }, scaled(bound));
  return exit_status_;
}

void process::stop() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  if (!wait_for_exit(STOP_GRACE)) {
    kill(pid_, SIGKILL);
    reap(0);
  }
}

std::string process::output() const {
  std::ifstream in(log_path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> process::lines() const {
  std::vector<std::string> out;
  std::istringstream in(output());
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

int process::count_lines(const std::string& text) const {
  int n = 0;
  for (const std::string& line : lines())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

bool process::wait_for_line(const std::string& text, std::chrono::milliseconds bound,
                            int count) {
  // Alive is looked at first: the lines a process printed before it ended
  // still count.
  bool seen = false;
  wait_until(
      [&] {
        bool alive = running();
        seen = count_lines(text) >= count;
        return seen || !alive;
      },
      scaled(bound));
  return seen;
}

}  // namespace harness
