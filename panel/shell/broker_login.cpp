#include "panel/shell/broker_login.h"

#include "common/mqtt_login.h"
#include "panel/base/console_log.h"

void BrokerLogin::apply(mqtt::connect_options& options) {
  const char* path = mqtt_login::login_file_path();
  mqtt_login::credentials login{};
  char reason[mqtt_login::REASON_SIZE];
  mqtt_login::outcome result = mqtt_login::read_login_file(path, &login, reason, sizeof reason);
  std::string report;
  if (result == mqtt_login::outcome::loaded) {
    options.set_user_name(login.username);
    options.set_password(login.password);
    report = std::string("[MQTT] Broker login as ") + login.username + " from " + path;
  } else if (path != nullptr) {
    report = std::string(result == mqtt_login::outcome::none ? "[MQTT] No broker login file "
                                                             : "[MQTT] Broker login file ") +
             path + (result == mqtt_login::outcome::none ? " (" : " unusable (") + reason +
             "): connecting without a login";
  }
  mqtt_login::clear_credentials(&login);
  if (!report.empty() && report != last_report) log_line(report);
  last_report = report;
}
