#include "agent/relays/relay_packet.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>

#include "agent/relays/relay_states.h"

// Looks a member up ignoring letter case (cJSON_GetObjectItem does) and
// returns it only when it is an object.
static cJSON* object_member(const cJSON* parent, const char* name) {
  cJSON* member = cJSON_GetObjectItem(parent, name);
  return cJSON_IsObject(member) ? member : nullptr;
}

// Only the integer part counts: anything strictly between -1 and 1 is off.
static int relay_state_of(const cJSON* number) {
  return std::trunc(number->valuedouble) == 0.0 ? 0 : 1;
}

static void read_relay_members(const cJSON* dos) {
  for (int n = 0; n < RELAY_COUNT; n++) {
    char name[16];  // room for any int: the compiler cannot tell n stays below 12
    snprintf(name, sizeof name, "DO%d", n);
    const cJSON* value = cJSON_GetObjectItem(dos, name);
    if (cJSON_IsNumber(value)) g_arr_do_states[n] = relay_state_of(value);
  }
}

static int fail_parse(cJSON* root, const char* message) {
  printf("%s\n", message);
  cJSON_Delete(root);
  return 0;
}

int parse_do_packet(const char* text) {
  cJSON* root = cJSON_Parse(text);
  if (!root) {
    printf("DO_ERROR: Invalid JSON format\n");
    return 0;
  }
  const cJSON* data = object_member(root, "DATA");
  if (!data) return fail_parse(root, "DO_ERROR: Missing DATA object");
  const cJSON* params = object_member(data, "params");
  if (!params) return fail_parse(root, "DO_ERROR: Missing params object");
  const cJSON* dos = object_member(params, "DO");
  if (!dos) return fail_parse(root, "DO_ERROR: DO object missing");
  read_relay_members(dos);
  cJSON_Delete(root);
  return 1;
}
