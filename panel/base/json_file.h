// Reading one of the shared JSON files without ever failing the caller.
// Every file the panel reads whole goes through read_file_text: only a
// regular file, never through a link in its last component, never one far
// larger than its kind can be (common/regular_file.h), so that a FIFO cannot
// freeze the screen and a huge file cannot take the panel's memory.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The file's bytes, or nothing with the reason ("No such file or directory",
// "a FIFO, not a regular file", "larger than 65536 bytes") in *reason.
std::optional<std::string> read_file_text(const std::string& path, std::string* reason);

// The parsed document, or nothing after one log line naming `who`, the path
// and the reason (missing, refused, unreadable or not JSON). A config.json
// comes with its bad members mended (json_file_config.h).
std::optional<nlohmann::ordered_json> read_json_file(const std::string& path, const char* who);

// Mends a parsed config.json (text: what was read) from the factory copy
// beside it, keeping the text as config.json.broken when anything was
// mended; any other document stays as it is.
void mend_if_config(const std::string& path, const std::string& text,
                    nlohmann::ordered_json& document);
