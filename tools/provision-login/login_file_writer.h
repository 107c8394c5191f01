// Writing log.json: {"usr": user, "pss": Argon2id hash of the password}.
#pragma once

#include <string>

// Hashes `password` (salted, Argon2id, interactive cost) and replaces `path`
// through a temporary file readable by its owner only. Empty on success, else
// the reason. Neither value ever goes to any output.
std::string write_login_file(const std::string& path, const std::string& user,
                             const std::string& password);
