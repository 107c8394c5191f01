// provision-login USER [LOG_JSON]
// Writes the panel's login file (default /opt/quarn/configs/log.json) for
// USER with a password read without echo (from standard input when it is not
// a terminal). The file holds a salted Argon2id hash, never the password.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>

#include "common/command_line.h"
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

// The panel's keyboard types printable ASCII (0x20 to 0x7E) and nothing
// else: a login with any other character could never be entered.
bool typeable(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
  });
}

const char* const kNotTypeable =
    " has a character the panel's keyboard cannot type: only letters A-Z and a-z,\n"
    "digits, space and the symbols !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ can be typed\n"
    "(not a tab, a carriage return or any other control character, nor a letter\n"
    "outside ASCII)\n";

}  // namespace

int main(int argc, char* argv[]) {
  const command_line::syntax syntax = {
      "provision-login", "USER [LOG_JSON]",
      "Writes the settings page's login file (default /opt/quarn/configs/log.json) for USER\n"
      "with a password read without echo (from standard input when it is not a terminal).\n"
      "The file holds a salted Argon2id hash, never the password.",
      {}, 1, 2,
      "At a terminal the password is asked twice. An empty user name or password is\n"
      "refused; \"--\" ends the options, for a user name that starts with '-'.\n"
      "The user name and the password may hold only what the panel's keyboard types:\n"
      "printable ASCII (letters, digits, space and !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~);\n"
      "any other character is refused with status 2 and nothing is written.\n"};
  command_line::parsed parsed;
  const int ends_with = command_line::parse(argc, argv, syntax, &parsed);
  if (ends_with != command_line::RUN) return ends_with;
  const std::string user = parsed.arguments[0];
  const std::string path = parsed.arguments.size() == 2 ? parsed.arguments[1] : paths::LOGIN_JSON;
  if (!typeable(user)) {
    std::cerr << "provision-login: the user name" << kNotTypeable;
    return 2;
  }
  if (!usable(user)) {
    std::cerr << "provision-login: the user name must not be empty or start or end with a space\n";
    return 2;
  }
  const auto password = read_password();
  if (password && !typeable(*password)) {
    std::cerr << "provision-login: the password" << kNotTypeable;
    return 2;
  }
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
