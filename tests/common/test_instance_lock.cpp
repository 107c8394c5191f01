// The single-instance lock: where it lies, who holds it, and files it must
// not be fooled by.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/instance_lock.h"

namespace {

namespace fs = std::filesystem;

class InstanceLock : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/instance-lock-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* name : {"RUNTIME_DIRECTORY", "XDG_RUNTIME_DIR"}) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(InstanceLock, UnitsFolderComesFirstWhenItExists) {
  fs::create_directory(path("unit"));
  setenv("RUNTIME_DIRECTORY", dir_.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(instance_lock::candidate_dirs(path("unit").c_str()),
            (std::vector<std::string>{path("unit"), dir_, "/tmp"}));
}

TEST_F(InstanceLock, FoldersFromTheEnvironmentThenTmp) {
  const std::string no_unit = path("absent");
  fs::create_directory(path("service"));
  fs::create_directory(path("session"));
  struct step {
    std::optional<std::string> runtime_directory;  // nullopt: unset
    std::optional<std::string> xdg_runtime_dir;
    std::vector<std::string> expected;
  };
  const std::string service = path("service"), session = path("session");
  const step steps[] = {
      {service, session, {service, session, "/tmp"}},
      // systemd lists several folders: the first is the service's own.
      {service + ":" + session, std::nullopt, {service, "/tmp"}},
      {std::nullopt, session, {session, "/tmp"}},
      {"relative/dir", session, {session, "/tmp"}},
      {path("gone"), std::nullopt, {"/tmp"}},
      {session, session, {session, "/tmp"}},
      {std::nullopt, std::nullopt, {"/tmp"}},
  };
  for (const step& s : steps) {
    if (s.runtime_directory) setenv("RUNTIME_DIRECTORY", s.runtime_directory->c_str(), 1);
    else unsetenv("RUNTIME_DIRECTORY");
    if (s.xdg_runtime_dir) setenv("XDG_RUNTIME_DIR", s.xdg_runtime_dir->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(instance_lock::candidate_dirs(no_unit.c_str()), s.expected)
        << s.runtime_directory.value_or("-") << " / " << s.xdg_runtime_dir.value_or("-");
  }
}

TEST_F(InstanceLock, HolderWritesItsIdAndASecondTakeNamesIt) {
  const int held = instance_lock::take_in("prog", dir_);
  ASSERT_GE(held, 0);
  EXPECT_EQ(text_of(path("prog.lock")), std::to_string(getpid()) + "\n");
  EXPECT_EQ(fcntl(held, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "inherited by programs it starts";

  testing::internal::CaptureStderr();
  EXPECT_EQ(instance_lock::take_in("prog", dir_), instance_lock::HELD_ELSEWHERE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "prog: already running as process " + std::to_string(getpid()) + " (it holds " +
                path("prog.lock") + "); this one exits\n");
  EXPECT_EQ(text_of(path("prog.lock")), std::to_string(getpid()) + "\n") << "the holder's file changed";

  close(held);
  const int again = instance_lock::take_in("prog", dir_);
  EXPECT_GE(again, 0) << "the lock ends with its holder";
  close(again);
}

TEST_F(InstanceLock, StaleFileOfAnEndedHolderIsTakenOver) {
  std::ofstream(path("prog.lock")) << "999999\n";
  const int held = instance_lock::take_in("prog", dir_);
  ASSERT_GE(held, 0);
  EXPECT_EQ(text_of(path("prog.lock")), std::to_string(getpid()) + "\n");
  close(held);
}

// A folder that cannot hold the lock passes to the next one (take()).
TEST_F(InstanceLock, PlantedLinkOrFolderIsNotLockedThrough) {
  std::ofstream(path("victim")) << "keep\n";
  fs::create_symlink(path("victim"), path("linked.lock"));
  fs::create_directory(path("folder.lock"));
  for (const char* program : {"linked", "folder"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(instance_lock::take_in(program, dir_), instance_lock::NOT_LOCKED) << program;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(std::string(program) + ": cannot open the instance lock ", 0), 0u) << err;
  }
  EXPECT_EQ(text_of(path("victim")), "keep\n");
}

}  // namespace
