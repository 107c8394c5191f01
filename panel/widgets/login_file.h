// The login file log.json: the user name in `usr` and, in `pss`, a salted
// Argon2id hash of the password (libsodium's crypto_pwhash_str format), never
// the password itself. tools/provision-login writes it.
#pragma once

#include <QString>
#include <optional>
#include <string>

struct StoredLogin {
  std::string usr;
  std::string pss;  // the hash
};

// The stored pair, or nothing with `why` telling the reason (missing,
// unreadable, not JSON, or `pss` not a password hash). `why` never holds a
// stored value.
std::optional<StoredLogin> read_login_file(const QString& log_path, std::string& why);

// Exact, case-sensitive comparison of the user names, in constant time.
bool user_name_matches(const StoredLogin& stored, const QString& user);

// Verifies the password against the stored hash in constant time.
bool password_matches(const StoredLogin& stored, const QString& password);
