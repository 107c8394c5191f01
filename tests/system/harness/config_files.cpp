#include "harness/config_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/paths.h"
#include "harness/paths.h"

namespace harness {

namespace {

std::filesystem::path config_path(const std::string& relative) {
  return std::filesystem::path(paths::CONFIG_DIR) / relative;
}

}  // namespace

void write_config_file(const std::string& relative, const std::string& text) {
  require_sandbox();
  std::filesystem::path path = config_path(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::optional<std::string> read_config_file(const std::string& relative) {
  std::ifstream in(config_path(relative), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void remove_config_file(const std::string& relative) {
  require_sandbox();
  std::filesystem::remove(config_path(relative));
}

void install_factory_config() {
  std::ifstream in(source_path("packaging/default_config.json"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  write_config_file("default_config/default_config.json", text.str());
  write_config_file("config.json", text.str());
}

}  // namespace harness
