#include "panel/widgets/login_file.h"

#include <sodium.h>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "panel/base/json_file.h"

namespace {

std::string text_member(const nlohmann::ordered_json& document, const char* key) {
  const auto found = document.find(key);
  return found != document.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// A value libsodium itself produced: the Argon2id prefix and a parameter
// block it can read.
bool is_password_hash(const std::string& value) {
  if (value.size() >= crypto_pwhash_STRBYTES) return false;
  if (value.rfind(crypto_pwhash_STRPREFIX, 0) != 0) return false;
  char padded[crypto_pwhash_STRBYTES] = {};
  value.copy(padded, sizeof padded - 1);
  return crypto_pwhash_str_needs_rehash(padded, crypto_pwhash_OPSLIMIT_MIN,
                                        crypto_pwhash_MEMLIMIT_MIN) != -1;
}

}  // namespace

std::optional<StoredLogin> read_login_file(const QString& log_path, std::string& why) {
  if (!sodium_ready()) {
    why = "the password library cannot start";
    return std::nullopt;
  }
  const auto document = read_json_file(log_path.toStdString(), "login");
  if (!document || !document->is_object()) {
    why = "missing, unreadable or not a JSON object: " + log_path.toStdString();
    return std::nullopt;
  }
  StoredLogin stored{text_member(*document, "usr"), text_member(*document, "pss")};
  if (!is_password_hash(stored.pss)) {
    why = "'pss' is not a password hash; provision the file with "
          "'provision-login USER " + log_path.toStdString() + "'";
    return std::nullopt;
  }
  return stored;
}

bool user_name_matches(const StoredLogin& stored, const QString& user) {
  const QByteArray entered = user.toUtf8();
  if (static_cast<size_t>(entered.size()) != stored.usr.size()) return false;
  return sodium_memcmp(entered.constData(), stored.usr.data(), stored.usr.size()) == 0;
}

bool password_matches(const StoredLogin& stored, const QString& password) {
  QByteArray entered = password.toUtf8();
  const bool matches =
      crypto_pwhash_str_verify(stored.pss.c_str(), entered.constData(),
                               static_cast<unsigned long long>(entered.size())) == 0;
  sodium_memzero(entered.data(), static_cast<size_t>(entered.size()));
  return matches;
}
