// Files in the scenario's private /opt/quarn/configs.
#pragma once

#include <optional>
#include <string>

namespace harness {

// Writes (replaces) CONFIG_DIR/relative, creating folders on the way.
void write_config_file(const std::string& relative, const std::string& text);
// Content of CONFIG_DIR/relative, nothing when it does not exist.
std::optional<std::string> read_config_file(const std::string& relative);
void remove_config_file(const std::string& relative);
// Puts packaging/default_config.json in place as the factory copy and as
// config.json, as an installation does.
void install_factory_config();

}  // namespace harness
