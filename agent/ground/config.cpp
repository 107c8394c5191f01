#include "agent/ground/config.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "agent/ground/config_repair.h"
#include "agent/ground/whole_file.h"
#include "common/config_keys.h"

int32_t g_can_padding = 0;
int32_t g_can_bitrate = 0;
char g_live_sensor_names[MAX_LIVE_SENSORS][CONFIG_NAME_SIZE];
int32_t g_live_sensor_count = 0;
char g_dtc_names[MAX_DTC_KINDS][CONFIG_NAME_SIZE];
int32_t g_dtc_count = 0;

namespace {

// A JSON number as an integer: truncated toward zero, saturated to 32 bits.
int32_t json_integer_value(const cJSON* number) {
  double value = number->valuedouble;
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

bool is_number_one(const cJSON* item) {
  return cJSON_IsNumber(item) && json_integer_value(item) == 1;
}

// Line and column (both from 1, the column in bytes) of where the parse
// stopped, so that whoever mends the file by hand knows where to look.
void print_parse_position(const char* path, const char* text, const char* at) {
  if (at == nullptr || at < text) return;
  int line = 1;
  int column = 1;
  for (const char* c = text; c < at && *c != '\0'; ++c) {
    if (*c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  printf("OBD2_ERROR : %s: JSON parse failed at line %d, column %d\n", path, line, column);
}

void load_can_port(const cJSON* root) {
  const cJSON* can_port = cJSON_GetObjectItem(root, config_keys::CAN_PORT);
  if (!cJSON_IsObject(can_port)) return;
  const cJSON* padding = cJSON_GetObjectItem(can_port, config_keys::PADDING);
  if (cJSON_IsNumber(padding)) g_can_padding = json_integer_value(padding);
  const cJSON* bitrate = cJSON_GetObjectItem(can_port, config_keys::BITRATE);
  if (cJSON_IsNumber(bitrate)) g_can_bitrate = json_integer_value(bitrate);
}

void load_live_sensors(const cJSON* root) {
  g_live_sensor_count = 0;
  const cJSON* live_page = cJSON_GetObjectItem(root, config_keys::LIVE_PAGE);
  if (!cJSON_IsObject(live_page)) return;
  const cJSON* sensors = cJSON_GetObjectItem(live_page, config_keys::SENSORS);
  if (!cJSON_IsArray(sensors)) return;
  const cJSON* sensor = nullptr;
  cJSON_ArrayForEach(sensor, sensors) {
    if (g_live_sensor_count >= MAX_LIVE_SENSORS) break;
    const cJSON* name = cJSON_GetObjectItem(sensor, config_keys::NAME);
    if (!cJSON_IsString(name) || !is_number_one(cJSON_GetObjectItem(sensor, config_keys::SHOW)))
      continue;
    snprintf(g_live_sensor_names[g_live_sensor_count], CONFIG_NAME_SIZE, "%s",
             name->valuestring);
    ++g_live_sensor_count;
  }
}

void load_dtc_kinds(const cJSON* root) {
  g_dtc_count = 0;
  const cJSON* show_dtc = cJSON_GetObjectItem(root, config_keys::SHOW_DTC);
  if (!cJSON_IsObject(show_dtc)) return;
  const cJSON* kind = nullptr;
  cJSON_ArrayForEach(kind, show_dtc) {
    if (g_dtc_count >= MAX_DTC_KINDS) break;
    if (!is_number_one(kind) || kind->string == nullptr) continue;
    snprintf(g_dtc_names[g_dtc_count], CONFIG_NAME_SIZE, "%s", kind->string);
    ++g_dtc_count;
  }
}

// The parsed file, or nullptr after its message (open, memory, parse).
cJSON* parse_file(const char* path, bool quiet) {
  whole_file_failure failure;
  char* text = read_whole_file(path, &failure);
  // A buffer that cannot be allocated fails the load without a message; a
  // refused file has had its line.
  if (text == nullptr && failure == whole_file_failure::cannot_open && !quiet)
    perror("File open failed");
  if (text == nullptr) return nullptr;
  const char* end = nullptr;
  cJSON* root = cJSON_ParseWithOpts(text, &end, 0);
  if (root == nullptr && !quiet) {
    printf("Error: JSON parse failed\n");
    print_parse_position(path, text, end);
  }
  free(text);
  return root;
}

void load_values(const cJSON* root) {
  load_can_port(root);
  load_live_sensors(root);
  load_dtc_kinds(root);
}

}  // namespace

int parse_config_json(const char* path) {
  if (path == nullptr) return 0;
  cJSON* root = parse_file(path, false);
  if (root == nullptr) return 0;
  load_values(root);
  cJSON_Delete(root);
  return 1;
}

int load_config_json(const char* path, const char* factory_path, int* mended) {
  *mended = 0;
  if (path == nullptr) return 0;
  cJSON* root = parse_file(path, false);
  if (root == nullptr) return 0;
  cJSON* factory = factory_path != nullptr ? parse_file(factory_path, true) : nullptr;
  *mended = mend_config_document(&root, factory, path);
  cJSON_Delete(factory);
  if (*mended > 0) write_mended_config(path, root);
  load_values(root);
  cJSON_Delete(root);
  return 1;
}
