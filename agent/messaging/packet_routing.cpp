// Routing of received commands by family (TYP) to the OBD and relay intakes.
#include "agent/messaging/packet_routing.h"

#include <cjson/cJSON.h>
#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include "common/protocol.h"

namespace {

packet_receivers s_receivers{};

enum class member { found, refused };

// The top-level member `key` (letter case ignored) as an int: present once,
// a number without a fraction, within int.
member integer_member(const cJSON* root, const char* key, int* out) {
  const cJSON* found = nullptr;
  for (const cJSON* item = root->child; item != nullptr; item = item->next) {
    if (item->string == nullptr || strcasecmp(item->string, key) != 0) continue;
    if (found != nullptr) return member::refused;
    found = item;
  }
  if (!cJSON_IsNumber(found)) return member::refused;
  double value = found->valuedouble;
  if (!(value >= INT_MIN && value <= INT_MAX) || std::floor(value) != value) return member::refused;
  *out = static_cast<int>(value);
  return member::found;
}

void route(const cJSON* root, const char* text, bool retained) {
  int family = 0;
  if (!cJSON_IsObject(root) ||
      integer_member(root, protocol::KEY_TYP, &family) != member::found) {
    printf("ERROR: 'TYP' field missing or not a number.\n");
    return;
  }
  if (family == protocol::TYP_OBD) {
    int cmd = 0;
    if (integer_member(root, protocol::KEY_CMD, &cmd) != member::found) {
      printf("ERROR: 'CMD' field missing or not an integer.\n");
      return;
    }
    // A retained command would run again at every start of the agent until
    // someone replaced it; only the panel's own start-up idle is meant so.
    if (retained && cmd != protocol::CMD_LOGIN_IDLE) {
      printf("MQTT_ERROR : Retained command dropped: TYP %d, CMD %d\n", family, cmd);
      return;
    }
    if (s_receivers.obd_command != nullptr) s_receivers.obd_command(family, cmd);
  } else if (family == protocol::TYP_RELAY) {
    if (retained) {
      printf("MQTT_ERROR : Retained command dropped: TYP %d\n", family);
      return;
    }
    if (s_receivers.relay_packet != nullptr) s_receivers.relay_packet(text);
  } else {
    printf("MQTT_ERROR : Unknown TYP value: %d\n", family);
  }
}

}  // namespace

void set_packet_receivers(const packet_receivers& receivers) { s_receivers = receivers; }

void handle_incoming_packet(const char* text, bool retained) {
  cJSON* root = text != nullptr ? cJSON_Parse(text) : nullptr;
  if (root == nullptr) {
    printf("ERROR: Invalid JSON format.\n");
    return;
  }
  route(root, text, retained);
  cJSON_Delete(root);
}
