// Routing of received commands by family (TYP) to the OBD and relay intakes.
#include "agent/messaging/packet_routing.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/protocol.h"

namespace {

packet_receivers s_receivers{};

}  // namespace

void set_packet_receivers(const packet_receivers& receivers) { s_receivers = receivers; }

int command_number(const char* text) {
  static constexpr char quoted_key[] = "\"CMD\"";
  const char* at = strstr(text, quoted_key);
  if (at == nullptr) return -1;
  at += strlen(quoted_key);
  size_t separators = strspn(at, ": ");
  if (separators == 0) return -1;
  at += separators;
  char* end = nullptr;
  long value = strtol(at, &end, 10);
  if (end == at) return -1;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void handle_incoming_packet(const char* text) {
  cJSON* root = text != nullptr ? cJSON_Parse(text) : nullptr;
  if (root == nullptr) {
    printf("ERROR: Invalid JSON format.\n");
    return;
  }
  const cJSON* typ = cJSON_GetObjectItem(root, protocol::KEY_TYP);
  if (!cJSON_IsNumber(typ)) {
    printf("ERROR: 'TYP' field missing or not a number.\n");
    cJSON_Delete(root);
    return;
  }
  // cJSON's integer view truncates toward zero and saturates.
  int family = typ->valueint;
  if (family == protocol::TYP_OBD) {
    if (s_receivers.obd_command != nullptr) s_receivers.obd_command(family, command_number(text));
  } else if (family == protocol::TYP_RELAY) {
    if (s_receivers.relay_packet != nullptr) s_receivers.relay_packet(text);
  } else {
    printf("MQTT_ERROR : Unknown TYP value: %d\n", family);
  }
  cJSON_Delete(root);
}
