#include "panel/base/json_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "panel/base/console_log.h"

std::optional<nlohmann::ordered_json> read_json_file(const std::string& path, const char* who) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    log_line(std::string("[") + who + "] Cannot open " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  auto document = nlohmann::ordered_json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    log_line(std::string("[") + who + "] Not valid JSON: " + path);
    return std::nullopt;
  }
  return document;
}
