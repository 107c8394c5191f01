// Whole-file replacement: what the new file holds and which mode it gets,
// what a cut-short replacement left behind, and what a failure leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "common/file_replace.h"
#include "tests/agent/obd/scratch_dir.h"

namespace {

using file_replace::failure;
using file_replace::mode_rule;

class FileReplace : public testing::Test {
 protected:
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  static mode_t mode_of(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  ScratchDir dir_;
  std::string path_ = dir_.file("state.json");
};

struct ModeCase {
  const char* name;
  mode_t old_mode;  // 0: no old file
  mode_rule rule;
  mode_t expected;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class FileReplaceMode : public FileReplace, public testing::WithParamInterface<ModeCase> {};

TEST_P(FileReplaceMode, NewFileHoldsTheTextWithItsMode) {
  const ModeCase& c = GetParam();
  if (c.old_mode != 0) {
    ScratchDir::write(path_, "old text that is longer than the new one");
    ASSERT_EQ(chmod(path_.c_str(), c.old_mode), 0);
  }
  const std::string text = "new";
  ASSERT_EQ(file_replace::replace(path_, text.data(), text.size(), 0640, c.rule), failure::none);
  EXPECT_EQ(ScratchDir::read(path_), text);
  EXPECT_EQ(mode_of(path_), c.expected);
  EXPECT_EQ(files(), std::set<std::string>{"state.json"});
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FileReplaceMode,
    testing::Values(ModeCase{"FixedOverAnOldFile", 0664, mode_rule::fixed, 0640},
                    ModeCase{"FixedWithoutAnOldFile", 0, mode_rule::fixed, 0640},
                    ModeCase{"KeepOldOverAnOldFile", 0604, mode_rule::keep_old, 0604},
                    ModeCase{"KeepOldWithoutAnOldFile", 0, mode_rule::keep_old, 0640}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The old file's owner and group go to the new one (root may give them).
TEST_F(FileReplace, KeepOldGivesTheOldOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  ScratchDir::write(path_, "old");
  ASSERT_EQ(chown(path_.c_str(), 4321, 8765), 0);
  ASSERT_EQ(file_replace::replace(path_, "new", 3, 0644, mode_rule::keep_old), failure::none);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
}

// A killed writer's temporary file is not written through: not its mode,
// not where it points; the next replacement removes it.
TEST_F(FileReplace, LeftoverTemporaryFileIsReplacedNotReused) {
  const std::string temp = path_ + file_replace::TEMP_SUFFIX;
  const std::string elsewhere = dir_.file("elsewhere");
  ScratchDir::write(elsewhere, "not to be touched");
  std::filesystem::create_symlink(elsewhere, temp);
  ASSERT_EQ(file_replace::replace(path_, "new", 3, 0600, mode_rule::fixed), failure::none);
  EXPECT_EQ(ScratchDir::read(path_), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(mode_of(path_), 0600u);
  EXPECT_EQ(ScratchDir::read(elsewhere), "not to be touched");
  EXPECT_EQ(files(), (std::set<std::string>{"elsewhere", "state.json"}));
}

// Until finish() the old file is whole and the new bytes wait beside it;
// abandon() takes them away again.
TEST_F(FileReplace, OldFileStaysUntilFinished) {
  ScratchDir::write(path_, "old");
  file_replace::replacement r = file_replace::begin(path_, 0644, mode_rule::fixed);
  ASSERT_GE(r.fd, 0);
  ASSERT_TRUE(file_replace::write(r, "first ", 6));
  ASSERT_TRUE(file_replace::write(r, "second", 6));
  EXPECT_EQ(ScratchDir::read(path_), "old");
  EXPECT_EQ(ScratchDir::read(r.temp), "first second");
  ASSERT_TRUE(file_replace::finish(r));
  EXPECT_EQ(ScratchDir::read(path_), "first second");

  file_replace::replacement given_up = file_replace::begin(path_, 0644, mode_rule::fixed);
  ASSERT_TRUE(file_replace::write(given_up, "third", 5));
  file_replace::abandon(given_up);
  EXPECT_EQ(given_up.failed, failure::none);
  EXPECT_EQ(ScratchDir::read(path_), "first second");
  EXPECT_EQ(files(), std::set<std::string>{"state.json"});
}

// A failed step says which it was and why; the old file stays, nothing is
// left beside it, and later steps fail at once.
TEST_F(FileReplace, FailureNamesTheStepAndLeavesNothing) {
  const std::string missing = dir_.file("missing/state.json");
  file_replace::replacement r = file_replace::begin(missing, 0644, mode_rule::fixed);
  EXPECT_EQ(r.fd, -1);
  EXPECT_EQ(r.failed, failure::create);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(file_replace::write(r, "x", 1));
  EXPECT_FALSE(file_replace::finish(r));
  EXPECT_EQ(r.failed, failure::create);

  std::filesystem::create_directory(path_);
  ScratchDir::write(path_ + "/inside", "kept");
  EXPECT_EQ(file_replace::replace(path_, "new", 3, 0644, mode_rule::fixed), failure::rename);
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  EXPECT_EQ(ScratchDir::read(path_ + "/inside"), "kept");
  EXPECT_EQ(files(), std::set<std::string>{"state.json"});
}

}  // namespace
