#include "agent/obd/live_data.h"

#include <cstdio>
#include <cstring>

#include "agent/ground/agent_log.h"
#include "agent/obd/live_batch.h"
#include "agent/obd/pid_catalogue.h"

live_request supported_pids[MAX_LIVE_SENSORS];
int32_t g_supported_pid_count = 0;
char json_output[LIVE_REPLY_SIZE];

namespace {

constexpr const char* REPLY_HEAD = "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n";
constexpr const char* REPLY_TAIL = "  }\n}";

constexpr size_t LINE_SIZE = 128;  // a 63-byte name and the widest value

// Appends a line to json_output; false when it would not fit.
bool append_line(size_t* used, const char* line) {
  size_t room = sizeof json_output - *used;
  size_t len = strlen(line);
  if (len >= room) return false;
  memcpy(json_output + *used, line, len + 1);
  *used += len;
  return true;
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
    snprintf(entry.sensor_name, sizeof entry.sensor_name, "%s", names[i]);
  }
  printf("Supported PIDs (%d):\n", g_supported_pid_count);
  for (int i = 0; i < g_supported_pid_count; ++i)
    printf("PID: 0x%02X, Name: %s\n", supported_pids[i].pid_number, supported_pids[i].sensor_name);
  return 1;
}

void build_live_reply(const float* values, const bool* answered) {
  memset(json_output, 0, sizeof json_output);
  size_t used = static_cast<size_t>(snprintf(json_output, sizeof json_output, "%s", REPLY_HEAD));
  for (int i = 0; i < g_supported_pid_count; ++i) {
    const char* name = supported_pids[i].sensor_name;
    const char* sep = i + 1 < g_supported_pid_count ? "," : "";
    char line[LINE_SIZE];
    if (answered[i])
      snprintf(line, sizeof line, "    \"%s\": %.2f%s\n", name, static_cast<double>(values[i]), sep);
    else
      snprintf(line, sizeof line, "    \"%s\": \"--\"%s\n", name, sep);
    if (!append_line(&used, line)) break;  // 87 short keys always fit
  }
  snprintf(json_output + used, sizeof json_output - used, "%s", REPLY_TAIL);
}

char* handle_live_mode(int mode) {
  memset(json_output, 0, sizeof json_output);
  float values[MAX_LIVE_SENSORS] = {};
  bool answered[MAX_LIVE_SENSORS] = {};
  bool any_answered = false;
  printf("pid count : %d\n", g_supported_pid_count);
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
