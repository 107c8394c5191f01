#include "harness/broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "common/protocol.h"

namespace harness {

namespace {

constexpr std::chrono::milliseconds POLL_STEP{10};

// The product's configuration, plus "user root": in a user namespace the
// broker has no ids to drop its privileges to, and in a sandbox it need not.
std::string write_broker_config() {
  std::ifstream product(source_path("packaging/mosquitto/obd.conf"));
  std::ostringstream text;
  text << product.rdbuf() << "\nuser root\n";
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

broker::broker() : config_path_(write_broker_config()) {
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
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (!port_accepts(protocol::BROKER_PORT)) {
    if (!mosquitto_->running() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(POLL_STEP);
  }
  return true;
}

void broker::stop() { mosquitto_->stop(); }

bool broker::restart(std::chrono::milliseconds bound) {
  stop();
  return start(bound);
}

}  // namespace harness
