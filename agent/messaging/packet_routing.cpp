// Routing of received commands by family (TYP) to the OBD and relay intakes.
#include <cjson/cJSON.h>

#include <cstdio>

#include "agent/core/command_intake.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/relays/relay_bank.h"
#include "common/protocol.h"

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
  if (family == protocol::TYP_OBD)
    command_for_can(text);
  else if (family == protocol::TYP_RELAY)
    get_gpio_cntrl_pkt(text);
  else
    printf("MQTT_ERROR : Unknown TYP value: %d\n", family);
  cJSON_Delete(root);
}
