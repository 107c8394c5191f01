#include "login_file_writer.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

constexpr mode_t kLoginFileMode = 0600;  // the hash is still worth keeping to the owner

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string replace_file(const std::string& path, const std::string& text) {
  std::vector<char> temp(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) temp.push_back(c);
  temp.push_back('\0');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return system_error("cannot create a temporary file");
  std::string failure;
  if (::fchmod(fd, kLoginFileMode) != 0) failure = system_error("cannot set permissions");
  if (failure.empty() &&
      ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    failure = system_error("cannot write");
  if (failure.empty() && ::fsync(fd) != 0) failure = system_error("cannot flush");
  if (::close(fd) != 0 && failure.empty()) failure = system_error("cannot close");
  if (failure.empty() && std::rename(temp.data(), path.c_str()) != 0)
    failure = system_error("cannot replace " + path);
  if (!failure.empty()) ::unlink(temp.data());
  return failure;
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
