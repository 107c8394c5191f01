// Putting the factory copy in place of a config.json that does not load.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "agent/core/config_restore.h"
#include "tests/agent/messaging/stdout_capture.h"
#include "tests/agent/obd/scratch_dir.h"

namespace {

const std::string kFactory = R"({"can_port": {"padding": 0, "BR": 500000}})";
const std::string kBroken = R"({"can_port": {"BR": 250000,)";

class ConfigRestore : public testing::Test {
 protected:
  int restore() {
    stdout_capture out;
    int result = restore_default_config(config_.c_str(), factory_.c_str());
    printed_ = out.finish();
    return result;
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }

  ScratchDir dir_;
  std::string config_ = dir_.file("config.json");
  std::string broken_ = dir_.file("config.json.broken");
  std::string factory_ = dir_.file("default_config.json");
  std::string printed_;
};

TEST_F(ConfigRestore, BrokenFileIsKeptBesideTheFactoryCopy) {
  ScratchDir::write(factory_, kFactory);
  ScratchDir::write(config_, kBroken);
  ASSERT_EQ(restore(), 1);
  EXPECT_EQ(ScratchDir::read(config_), kFactory);
  EXPECT_EQ(ScratchDir::read(broken_), kBroken);
  EXPECT_EQ(printed_, "OBD2_INFO : Broken config kept as " + broken_ +
                          "\nDefault config restored successfully.\n");
  // No temporary file stays behind.
  EXPECT_EQ(files(), (std::set<std::string>{"config.json", "config.json.broken",
                                            "default_config.json"}));
}

TEST_F(ConfigRestore, OnlyTheLastBrokenFileIsKept) {
  ScratchDir::write(factory_, kFactory);
  ScratchDir::write(broken_, "an older broken file");
  ScratchDir::write(config_, kBroken);
  ASSERT_EQ(restore(), 1);
  EXPECT_EQ(ScratchDir::read(broken_), kBroken);
}

TEST_F(ConfigRestore, MissingFileIsRestoredWithNothingToKeep) {
  ScratchDir::write(factory_, kFactory);
  ASSERT_EQ(restore(), 1);
  EXPECT_EQ(ScratchDir::read(config_), kFactory);
  EXPECT_FALSE(exists("config.json.broken"));
  EXPECT_EQ(printed_, "Default config restored successfully.\n");
}

// A factory copy that does not load either is restored again on every pass:
// the user's broken file stays the one kept.
TEST_F(ConfigRestore, FactoryCopyItselfIsNeverKeptAsTheBrokenFile) {
  ScratchDir::write(factory_, kBroken + "x");
  ScratchDir::write(config_, kBroken);
  ASSERT_EQ(restore(), 1);
  ASSERT_EQ(restore(), 1);
  EXPECT_EQ(ScratchDir::read(config_), kBroken + "x");
  EXPECT_EQ(ScratchDir::read(broken_), kBroken);
}

TEST_F(ConfigRestore, MissingFactoryCopyLeavesTheFileAlone) {
  ScratchDir::write(config_, kBroken);
  EXPECT_EQ(restore(), 0);
  EXPECT_EQ(ScratchDir::read(config_), kBroken);
  EXPECT_FALSE(exists("config.json.broken"));
  EXPECT_EQ(printed_, "OBD2_ERROR : Failed to restore default config file!\n");
}

// A folder in the file's place cannot be replaced: failure, nothing left over.
TEST_F(ConfigRestore, FolderInThePlaceOfTheFileFails) {
  ScratchDir::write(factory_, kFactory);
  std::filesystem::create_directory(config_);
  EXPECT_EQ(restore(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(config_));
  EXPECT_EQ(files(), (std::set<std::string>{"config.json", "default_config.json"}));
}

// The panel writes the file too: the restored file keeps the mode of the
// one it replaces.
TEST_F(ConfigRestore, RestoredFileKeepsTheModeOfTheOldOne) {
  ScratchDir::write(factory_, kFactory);
  ScratchDir::write(config_, kBroken);
  ASSERT_EQ(chmod(config_.c_str(), 0664), 0);
  ASSERT_EQ(chmod(factory_.c_str(), 0444), 0);
  ASSERT_EQ(restore(), 1);
  struct stat st {};
  ASSERT_EQ(stat(config_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A large factory copy is copied whole, across many chunks.
TEST_F(ConfigRestore, LargeFactoryCopyIsCopiedWhole) {
  std::string large = R"({"note": ")" + std::string(100000, 'n') + "\"}";
  ScratchDir::write(factory_, large);
  ScratchDir::write(config_, kBroken);
  ASSERT_EQ(restore(), 1);
  EXPECT_EQ(ScratchDir::read(config_), large);
}

}  // namespace
