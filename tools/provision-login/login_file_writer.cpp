#include "login_file_writer.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "common/file_replace.h"

namespace {

constexpr mode_t kLoginFileMode = 0600;  // the hash is still worth keeping to the owner

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string replace_file(const std::string& path, const std::string& text) {
  using file_replace::failure;
  switch (file_replace::replace(path, text.data(), text.size(), kLoginFileMode,
                                file_replace::mode_rule::fixed)) {
    case failure::none: return "";
    case failure::create: return system_error("cannot create a temporary file");
    case failure::mode: return system_error("cannot set permissions");
    case failure::write: return system_error("cannot write");
    case failure::flush: return system_error("cannot flush");
    case failure::close: return system_error("cannot close");
    case failure::rename: return system_error("cannot replace " + path);
  }
  return "";
}

}  // namespace

std::string write_login_file(const std::string& path, const std::string& user,
                             const std::string& password) {
  if (sodium_init() < 0) return "the password library cannot start";
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return "not enough memory to hash the password";
  nlohmann::ordered_json document;
  document["usr"] = user;
  document["pss"] = hash;
  return replace_file(path, document.dump(4, ' ', /*ensure_ascii=*/true));
}
