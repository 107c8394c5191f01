#include "agent/messaging/status_packet.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "common/protocol.h"

int create_pkt_without_data(char* buffer, int typ, int cmd, int error, const char* msg) {
  return create_pkt_with_cause(buffer, typ, cmd, error, msg, nullptr);
}

int create_pkt_with_cause(char* buffer, int typ, int cmd, int error, const char* msg,
                          const char* cause) {
  if (buffer == nullptr) {
    printf("OBD2_ERROR: Output buffer is NULL\n");
    return 0;
  }
  cJSON* root = cJSON_CreateObject();
  if (root == nullptr) {
    printf("OBD2_ERROR: Failed to create JSON object\n");
    return 0;
  }
  cJSON_AddNumberToObject(root, protocol::KEY_TYP, typ);
  cJSON_AddNumberToObject(root, protocol::KEY_CMD, cmd);
  cJSON_AddNumberToObject(root, protocol::KEY_ERROR, error);
  cJSON* data = cJSON_CreateObject();
  if (data == nullptr) {
    printf("OBD2_ERROR: Failed to create DATA object\n");
    cJSON_Delete(root);
    return 0;
  }
  cJSON_AddStringToObject(data, protocol::KEY_MSG, msg != nullptr ? msg : "");
  if (cause != nullptr) cJSON_AddStringToObject(data, protocol::KEY_CAUSE, cause);
  cJSON_AddItemToObject(root, protocol::KEY_DATA, data);
  char* text = cJSON_PrintUnformatted(root);
  cJSON_Delete(root);
  if (text == nullptr || strlen(text) >= STATUS_PKT_SIZE) {
    printf("OBD2_ERROR: Failed to print JSON string\n");
    cJSON_free(text);
    return 0;
  }
  snprintf(buffer, STATUS_PKT_SIZE, "%s", text);
  cJSON_free(text);
  return 1;
}
