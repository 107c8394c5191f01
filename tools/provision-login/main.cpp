// provision-login USER [LOG_JSON]
// Writes the panel's login file (default /opt/quarn/configs/log.json) for
// USER with a password read without echo (from standard input when it is not
// a terminal). The file holds a salted Argon2id hash, never the password.
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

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

constexpr int kUsageError = 2;

void print_usage(std::ostream& out) {
  out << "usage: provision-login USER [LOG_JSON]\n"
         "Writes the panel's login file (default " << paths::LOGIN_JSON << ") for USER.\n"
         "At a terminal the password is asked twice, without echo; otherwise it is\n"
         "one line of standard input. The file holds a salted Argon2id hash, never\n"
         "the password. Empty user names and passwords are refused.\n"
         "  -h, --help  print this text and write nothing\n"
         "  --          end of options (for a user name that starts with '-')\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> operands;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && (arg == "-h" || arg == "--help")) {
      print_usage(std::cout);
      return 0;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "provision-login: unknown option " << arg << "\n";
      print_usage(std::cerr);
      return kUsageError;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.empty() || operands.size() > 2) {
    print_usage(std::cerr);
    return kUsageError;
  }
  const std::string user = operands[0];
  const std::string path = operands.size() == 2 ? operands[1] : paths::LOGIN_JSON;
  if (!usable(user)) {
    std::cerr << "provision-login: the user name must not be empty or start or end with a space\n";
    return kUsageError;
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
