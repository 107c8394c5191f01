// The panel's login at the broker: the service's login file
// (common/mqtt_login.h), read again before every connect call.
#pragma once

#include <mqtt/connect_options.h>

#include <string>

// Remembers the last outcome, so that each change is logged once; the
// password is never printed.
class BrokerLogin {
 public:
  // Sets the user name and password of `options` from the login file, or
  // leaves them unset when there is none or it cannot be used.
  void apply(mqtt::connect_options& options);

 private:
  std::string last_report;
};
