#include "agent/messaging/broker_login.h"

#include <cstdio>
#include <cstring>

#include "common/mqtt_login.h"

namespace {

// Only the link thread connects: these are never touched concurrently. The
// library keeps the pointers until the next connect.
mqtt_login::credentials g_broker_login{};
mqtt_login::outcome g_last_outcome = mqtt_login::outcome::none;
char g_last_username[mqtt_login::FIELD_SIZE] = "";
bool g_logged_once = false;

void log_outcome(const char* path, mqtt_login::outcome result, const char* reason) {
  bool same = g_logged_once && result == g_last_outcome &&
              strcmp(g_last_username, g_broker_login.username) == 0;
  g_logged_once = true;
  g_last_outcome = result;
  snprintf(g_last_username, sizeof g_last_username, "%s", g_broker_login.username);
  if (same || path == nullptr) return;  // no file set: the development run
  switch (result) {
    case mqtt_login::outcome::loaded:
      printf("INTR_MQTT_INFO : Broker login as %s from %s\n", g_broker_login.username, path);
      break;
    case mqtt_login::outcome::none:
      printf("INTR_MQTT_INFO : No broker login file %s (%s): connecting without a login\n", path,
             reason);
      break;
    case mqtt_login::outcome::unusable:
      printf("INTR_MQTT_ERROR : Broker login file %s unusable (%s): connecting without a login\n",
             path, reason);
      break;
  }
}

}  // namespace

void mqtt_apply_login(MQTTClient_connectOptions* options) {
  const char* path = mqtt_login::login_file_path();
  char reason[mqtt_login::REASON_SIZE];
  mqtt_login::outcome result =
      mqtt_login::read_login_file(path, &g_broker_login, reason, sizeof reason);
  log_outcome(path, result, reason);
  bool loaded = result == mqtt_login::outcome::loaded;
  options->username = loaded ? g_broker_login.username : nullptr;
  options->password = loaded ? g_broker_login.password : nullptr;
}
