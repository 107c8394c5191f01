#include "harness/broker.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "common/protocol.h"
#include "harness/wait_until.h"

namespace harness {

namespace {

bool starts_with(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// mosquitto_passwd hashes the "user:password" lines of the file in place.
std::string write_password_file(const std::vector<broker_login>& logins) {
  std::string path = scenario_dir() + "/mosquitto.passwd";
  {
    std::ofstream file(path);
    for (const broker_login& login : logins) file << login.username << ':' << login.password << '\n';
  }
  process hash("mosquitto_passwd", {"/usr/bin/mosquitto_passwd", "-U", path});
  std::optional<int> status = hash.start() ? hash.wait_for_exit() : std::nullopt;
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "mosquitto_passwd -U " << path;
  return path;
}

// The product's configuration, plus "user root": in a user namespace the
// broker has no ids to drop its privileges to, and in a sandbox it need not.
// Without logins the client check gives way to anonymous access; with them
// the password file is the scenario's and the ACL the product's.
std::string write_broker_config(const std::vector<broker_login>* logins) {
  std::ifstream product(source_path("packaging/mosquitto/obd.conf"));
  std::ostringstream text;
  std::string line;
  while (std::getline(product, line)) {
    if (starts_with(line, "password_file ")) {
      if (logins != nullptr) text << "password_file " << write_password_file(*logins) << '\n';
    } else if (starts_with(line, "acl_file ")) {
      if (logins != nullptr) text << "acl_file " << source_path("packaging/mosquitto/acl") << '\n';
    } else if (starts_with(line, "allow_anonymous ")) {
      text << (logins != nullptr ? line : "allow_anonymous true") << '\n';
    } else if (starts_with(line, "use_username_as_clientid ")) {
      if (logins != nullptr) text << line << '\n';  // refuses clients without a user name
    } else {
      text << line << '\n';
    }
  }
  text << "user root\n";
  std::string path = scenario_dir() + "/mosquitto.conf";
  std::ofstream(path) << text.str();
  return path;
}

}  // namespace

bool port_accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

broker::broker() : config_path_(write_broker_config(nullptr)) {
  mosquitto_ = std::make_unique<process>(
      "mosquitto", std::vector<std::string>{"/usr/sbin/mosquitto", "-c", config_path_});
}

broker::broker(const std::vector<broker_login>& logins)
    : config_path_(write_broker_config(&logins)) {
  mosquitto_ = std::make_unique<process>(
      "mosquitto", std::vector<std::string>{"/usr/sbin/mosquitto", "-c", config_path_});
}

void broker::add_config(const std::vector<std::string>& lines) {
  std::ofstream config(config_path_, std::ios::app);
  for (const std::string& line : lines) config << line << "\n";
}

broker::~broker() = default;

bool broker::start(std::chrono::milliseconds bound) {
  if (!mosquitto_->start()) return false;
  bool accepts = false;
  wait_until(
      [&] {
        accepts = port_accepts(protocol::BROKER_PORT);
        return accepts || !mosquitto_->running();
      },
      bound);
  return accepts;
}

void broker::stop() { mosquitto_->stop(); }

bool broker::restart(std::chrono::milliseconds bound) {
  stop();
  return start(bound);
}

}  // namespace harness
