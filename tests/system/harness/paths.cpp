#include "harness/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace harness {

std::string program(const std::string& name) { return std::string(OBD_BUILD_DIR) + "/bin/" + name; }

std::string library(const std::string& name) { return std::string(OBD_BUILD_DIR) + "/lib/" + name; }

std::string source_path(const std::string& relative) {
  return std::string(OBD_SOURCE_DIR) + "/" + relative;
}

namespace {

std::string current_test_name() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

}  // namespace

std::string scenario_dir() {
  static std::string prepared_for;
  std::string name = current_test_name();
  std::string dir = std::string(OBD_BUILD_DIR) + "/tests/system/logs/" + name;
  if (prepared_for != name) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    prepared_for = name;
  }
  return dir;
}

bool sanitized_build() { return OBD_SANITIZE[0] != '\0'; }

bool emulated_build() {
#ifdef OBD_TARGET_EMULATOR
  return true;
#else
  return false;
#endif
}

std::chrono::milliseconds scaled(std::chrono::milliseconds bound) {
  return emulated_build() ? bound * EMULATED_WAIT_FACTOR : bound;
}

void require_sandbox() {
  const char* inside = getenv("OBD_SANDBOX_INSIDE");
  if (inside != nullptr && strcmp(inside, "1") == 0) return;
  fprintf(stderr,
          "system tests must run inside tests/system/sandbox.sh (ctest does this); "
          "refusing to touch the host's broker port and /opt/quarn/configs\n");
  abort();
}

}  // namespace harness
