#include "agent/obd/live_data.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "agent/ground/agent_log.h"
#include "agent/obd/live_batch.h"
#include "agent/obd/pid_catalogue.h"
#include "common/protocol.h"

live_request supported_pids[MAX_LIVE_SENSORS];
int32_t g_supported_pid_count = 0;
char json_output[LIVE_REPLY_SIZE];

namespace {

// The live reply's line layout: one member a line, two spaces of indent a
// level, values with two decimals:
//   {
//     "TYP": 1,
//     "CMD": 2,
//     "DATA": {
//       "ENGRPM": 1726.00,
//       "SPD": "--"
//     }
//   }

constexpr size_t VALUE_SIZE = 48;  // the widest float with two decimals

// cJSON's formatted print in the reply's layout: the only tabs in it are its
// own (a tab inside a string is printed as \t), one before each value and
// one for each level of indent; they become a space and two spaces. False
// when the text does not fit json_output.
bool copy_in_reply_layout(const char* printed) {
  size_t used = 0;
  for (const char* p = printed; *p != '\0'; ++p) {
    bool before_value = *p == '\t' && p > printed && p[-1] == ':';
    const char* piece = *p != '\t' ? p : (before_value ? " " : "  ");
    size_t len = *p != '\t' ? 1 : strlen(piece);
    if (used + len >= sizeof json_output) return false;
    memcpy(json_output + used, piece, len);
    used += len;
  }
  json_output[used] = '\0';
  return true;
}

cJSON* live_reply_tree(const float* values, const bool* answered) {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, protocol::KEY_TYP, protocol::TYP_OBD);
  cJSON_AddNumberToObject(root, protocol::KEY_CMD, protocol::CMD_LIVE);
  cJSON* data = cJSON_AddObjectToObject(root, protocol::KEY_DATA);
  for (int i = 0; i < g_supported_pid_count; ++i) {
    const char* name = supported_pids[i].sensor_name;
    if (!answered[i]) {
      cJSON_AddStringToObject(data, name, "--");
      continue;
    }
    char value[VALUE_SIZE];
    format_physical_value(values[i], value, sizeof value);
    cJSON_AddRawToObject(data, name, value);
  }
  return root;
}

}  // namespace

void get_live_info(int32_t* count, char names[MAX_LIVE_SENSORS][CONFIG_NAME_SIZE]) {
  int32_t n = g_live_sensor_count;
  *count = n < 0 ? 0 : (n > MAX_LIVE_SENSORS ? MAX_LIVE_SENSORS : n);
  for (int i = 0; i < *count; ++i)
    snprintf(names[i], CONFIG_NAME_SIZE, "%.*s", CONFIG_NAME_SIZE - 1, g_live_sensor_names[i]);
}

int get_pid_list() {
  int32_t count = 0;
  static char names[MAX_LIVE_SENSORS][CONFIG_NAME_SIZE];
  get_live_info(&count, names);
  g_supported_pid_count = 0;
  for (int i = 0; i < count && g_supported_pid_count < MAX_LIVE_SENSORS; ++i) {
    int pid = get_pid_from_name(names[i]);
    if (pid == 0) continue;
    live_request& entry = supported_pids[g_supported_pid_count++];
    entry.pid_number = static_cast<uint8_t>(pid);
    snprintf(entry.sensor_name, sizeof entry.sensor_name, "%.*s", CONFIG_NAME_SIZE - 1, names[i]);
  }
  log_debug("Supported PIDs (%d):\n", g_supported_pid_count);
  for (int i = 0; i < g_supported_pid_count; ++i)
    log_debug("PID: 0x%02X, Name: %s\n", supported_pids[i].pid_number, supported_pids[i].sensor_name);
  return 1;
}

// 87 short keys always fit; should a list not, its last sensors are left out.
void build_live_reply(const float* values, const bool* answered) {
  memset(json_output, 0, sizeof json_output);
  cJSON* root = live_reply_tree(values, answered);
  cJSON* data = cJSON_GetObjectItemCaseSensitive(root, protocol::KEY_DATA);
  for (;;) {
    char* printed = cJSON_Print(root);
    bool fits = printed != nullptr && copy_in_reply_layout(printed);
    cJSON_free(printed);
    if (fits || cJSON_GetArraySize(data) == 0) break;
    cJSON_DeleteItemFromArray(data, cJSON_GetArraySize(data) - 1);
  }
  cJSON_Delete(root);
}

char* handle_live_mode(int mode) {
  memset(json_output, 0, sizeof json_output);
  float values[MAX_LIVE_SENSORS] = {};
  bool answered[MAX_LIVE_SENSORS] = {};
  bool any_answered = false;
  log_debug("pid count : %d\n", g_supported_pid_count);
  read_live_batched(mode, values, answered);
  for (int i = 0; i < g_supported_pid_count; ++i) any_answered = any_answered || answered[i];
  if (!any_answered) {
    memset(json_output, 0, sizeof json_output);
    return nullptr;
  }
  build_live_reply(values, answered);
  log_debug("printing packet before sending (live packet) : %s\n", json_output);
  return json_output;
}
