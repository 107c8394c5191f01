// Reading config.json (and other JSON files) whole, at every use.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Throws std::runtime_error naming what went wrong (missing, refused as no
// regular file or too large, unreadable, or not JSON). A config.json comes
// with its bad members mended (panel/base/json_file_config.h).
nlohmann::ordered_json read_json_file(const QString& path);

// can_port.Engine_type; empty when absent. Throws when the file has the
// member in a wrong shape (can_port not an object, Engine_type not a text).
QString engine_type_of(const nlohmann::ordered_json& config);
