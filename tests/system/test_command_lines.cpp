// Every program, tool and script of the unit: --help prints the usage on
// standard output, --version the product version, both with status 0; an
// unknown option prints the usage on standard error with status 2. None of
// them acts: the folder it runs in, /opt/quarn/configs and the runtime
// folder of the instance locks stay empty.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/product_version.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

struct command {
  const char* name;  // as it names itself in its usage and version lines
  bool built;        // a program of the build tree, else a script of the sources
  const char* path;  // bin/ name or source-relative path
};

const command COMMANDS[] = {
    {"obd-agent", true, "obd-agent"},
    {"diag-panel", true, "diag-panel"},
    {"provision-login", true, "provision-login"},
    {"dtc-docs", true, "dtc-docs"},
    {"vcan-hub", true, "vcan-hub"},
    {"ecu-sim", true, "ecu-sim"},
    {"update-sim", true, "update-sim"},
    {"relay-latency", true, "relay-latency"},
    {"command-flood", true, "command-flood"},
    {"./run.sh", false, "run.sh"},
    {"./test.sh", false, "test.sh"},
    {"tools/build.sh", false, "tools/build.sh"},
    {"tools/run-system.sh", false, "tools/run-system.sh"},
    {"tools/install-deps.sh", false, "tools/install-deps.sh"},
    {"tools/install-deps-aarch64.sh", false, "tools/install-deps-aarch64.sh"},
    {"tools/draw-panel-images.sh", false, "tools/draw-panel-images.sh"},
    {"tools/bench-panel-startup.sh", false, "tools/bench-panel-startup.sh"},
    {"tools/bench/obd_bench.sh", false, "tools/bench/obd_bench.sh"},
    {"tools/bench/live_log_rate.sh", false, "tools/bench/live_log_rate.sh"},
    {"tools/bench/command_flood.sh", false, "tools/bench/command_flood.sh"},
    {"tools/cross/build-aarch64.sh", false, "tools/cross/build-aarch64.sh"},
    {"tools/cross/package.sh", false, "tools/cross/package.sh"},
    {"tools/cross/test-aarch64.sh", false, "tools/cross/test-aarch64.sh"},
    {"tools/cross/test-package-chroot.sh", false, "tools/cross/test-package-chroot.sh"},
    {"tools/broker-config.sh", false, "tools/broker-config.sh"},
    {"tests/kernel/run.sh", false, "tests/kernel/run.sh"},
    {"tests/kernel/prepare-kernel.sh", false, "tests/kernel/prepare-kernel.sh"},
};

struct outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) found.push_back(entry.path().string());
  return found;
}

class CommandLine : public testing::TestWithParam<command> {
 protected:
  // Runs the command with one argument in an empty folder of its own.
  outcome run(const std::string& argument) {
    const command& c = GetParam();
    const std::string program = c.built ? harness::program(c.path) : harness::source_path(c.path);
#ifdef OBD_TARGET_EMULATOR
    const std::string emulator = c.built ? std::string(OBD_TARGET_EMULATOR) + " " : "";
#else
    const std::string emulator;
#endif
    const std::string err_path = harness::scenario_dir() + "/stderr";
    empty_dir_ = harness::scenario_dir() + "/empty";
    fs::create_directories(empty_dir_);
    // Standard error apart from standard output (the process log).
    harness::process p("command", {"/bin/sh", "-c", "exec " + emulator + "\"$0\" \"$1\" 2>\"$2\"",
                                   program, argument, err_path});
    p.set_working_dir(empty_dir_);
    outcome result;
    if (!p.start()) return result;
    std::optional<int> status = p.wait_for_exit(std::chrono::seconds(30));
    if (status && WIFEXITED(*status)) result.status = WEXITSTATUS(*status);
    result.out = p.output();
    result.err = read_file(err_path);
    return result;
  }

  void SetUp() override {
    // The panel's side (the panel and its tools) is not built in every tree.
    if (GetParam().built && !fs::exists(harness::program(GetParam().path)))
      GTEST_SKIP() << GetParam().path << " is not built in this tree";
  }

  void expect_nothing_written() {
    EXPECT_EQ(entries(empty_dir_), std::vector<std::string>{}) << "in its working folder";
    EXPECT_EQ(entries("/opt/quarn/configs"), std::vector<std::string>{});
    EXPECT_EQ(entries("/run/quarn"), std::vector<std::string>{}) << "an instance lock";
  }

  std::string empty_dir_;
};

TEST_P(CommandLine, HelpPrintsTheUsageOnStandardOutput) {
  const outcome r = run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind(std::string("Usage: ") + GetParam().name, 0), 0u) << r.out;
  EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  expect_nothing_written();
}

TEST_P(CommandLine, VersionPrintsTheProductVersion) {
  const outcome r = run("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(GetParam().name) + " (" + OBD_PRODUCT_NAME + ") " + OBD_PRODUCT_VERSION + "\n");
  EXPECT_EQ(r.err, "");
  expect_nothing_written();
}

TEST_P(CommandLine, UnknownOptionIsRefusedWithTheUsageAndStatus2) {
  const outcome r = run("--frobnicate");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("unknown option '--frobnicate'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::string("Usage: ") + GetParam().name), std::string::npos) << r.err;
  expect_nothing_written();
}

std::string test_name(const testing::TestParamInfo<command>& info) {
  std::string name;
  for (const char* c = info.param.path; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Every, CommandLine, testing::ValuesIn(COMMANDS), test_name);

}  // namespace

namespace {

// A folder given where a scenario file belongs is refused with status 2
// (update-sim used to end on an uncaught exception).
TEST(CommandLineScenario, FolderForAScenarioIsRefused) {
  for (const char* name : {"ecu-sim", "update-sim"}) {
    if (!fs::exists(harness::program(name))) continue;
    harness::process p(name, {harness::program(name), harness::scenario_dir()});
    ASSERT_TRUE(p.start());
    std::optional<int> status = p.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << name;
    ASSERT_TRUE(WIFEXITED(*status)) << name << " ended by a signal: " << p.output();
    EXPECT_EQ(WEXITSTATUS(*status), 2) << name << ": " << p.output();
    EXPECT_NE(p.output().find(harness::scenario_dir()), std::string::npos) << p.output();
  }
}

}  // namespace
