// Reading one of the shared JSON files without ever failing the caller.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The parsed document, or nothing after one log line naming `who`, the path
// and the reason (missing, unreadable or not JSON).
std::optional<nlohmann::ordered_json> read_json_file(const std::string& path, const char* who);
