// provision-login USER [LOG_JSON]
// Writes the panel's login file (default /opt/quarn/configs/log.json) for
// USER with a password read without echo (from standard input when it is not
// a terminal). The file holds a salted Argon2id hash, never the password.
#include <cctype>
#include <iostream>
#include <string>

#include "common/paths.h"
#include "login_file_writer.h"
#include "password_input.h"

namespace {

// The panel trims what is typed, so a stored value with surrounding spaces
// could never match; an empty one is refused at the login.
bool usable(const std::string& value) {
  return !value.empty() && !std::isspace(static_cast<unsigned char>(value.front())) &&
         !std::isspace(static_cast<unsigned char>(value.back()));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: provision-login USER [LOG_JSON]\n";
    return 2;
  }
  const std::string user = argv[1];
  const std::string path = argc == 3 ? argv[2] : paths::LOGIN_JSON;
  if (!usable(user)) {
    std::cerr << "provision-login: the user name must not be empty or start or end with a space\n";
    return 2;
  }
  const auto password = read_password();
  if (!password || !usable(*password)) {
    std::cerr << "provision-login: no usable password (empty, or starts or ends with a space)\n";
    return 1;
  }
  const std::string failure = write_login_file(path, user, *password);
  if (!failure.empty()) {
    std::cerr << "provision-login: " << failure << "\n";
    return 1;
  }
  std::cout << "Login file written: " << path << "\n";
  return 0;
}
