// The scenario's own mosquitto on 127.0.0.1:1883 with the product's broker
// configuration (packaging/mosquitto/obd.conf): by default open to anonymous
// clients, as the development run's broker; given logins, exactly as on the
// board, with the product's ACL (packaging/mosquitto/acl) and a password file
// holding those logins.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/paths.h"
#include "harness/process.h"

namespace harness {

struct broker_login {
  std::string username;
  std::string password;
};

class broker {
 public:
  broker();
  explicit broker(const std::vector<broker_login>& logins);
  ~broker();
  // Lines added to the configuration of the next start (persistence, ...).
  void add_config(const std::vector<std::string>& lines);
  // Starts mosquitto and waits until the port accepts connections.
  bool start(std::chrono::milliseconds bound = DEFAULT_WAIT);
  // Stops it and waits until it has ended.
  void stop();
  bool restart(std::chrono::milliseconds bound = DEFAULT_WAIT);
  process& log() { return *mosquitto_; }

 private:
  std::unique_ptr<process> mosquitto_;
  std::string config_path_;
};

// 1 when something accepts TCP connections on 127.0.0.1:port.
bool port_accepts(int port);

}  // namespace harness
