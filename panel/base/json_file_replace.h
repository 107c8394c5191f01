// Rewriting one of the shared JSON files so that a reader (the agent, the
// other panel writer) only ever sees the old or the new content, never a
// half-written file.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Writes `document` with `indent` spaces per level, a space after each colon,
// non-ASCII characters as \u escapes and no newline at the end, into a
// temporary file in the same folder, then renames it over `path` (QSaveFile).
// The new file keeps the permissions of the one it replaces, a new file is
// 0644. Returns an empty text on success, else the reason; on failure `path`
// is unchanged.
std::string replace_json_file(const std::string& path, const nlohmann::ordered_json& document,
                              int indent);
