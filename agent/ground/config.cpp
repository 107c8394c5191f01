#include "agent/ground/config.h"

#include <cjson/cJSON.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// A directory opens too, and seeks to a nonsense length; errno tells why not.
bool is_regular_file(FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return false;
}

// NULL when the file cannot be opened or the buffer not allocated.
char* read_whole_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    perror("File open failed");
    return nullptr;
  }
  if (!is_regular_file(file)) {
    perror("File open failed");
    fclose(file);
    return nullptr;
  }
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (length < 0 || fseek(file, 0, SEEK_SET) != 0) {
    perror("File open failed");
    fclose(file);
    return nullptr;
  }
  char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (text == nullptr) {
    fclose(file);
    return nullptr;
  }
  // A file that shrank since the seek is read as far as it goes.
  size_t got = fread(text, 1, static_cast<size_t>(length), file);
  text[got] = '\0';
  fclose(file);
  return text;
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

}  // namespace

int parse_config_json(const char* path) {
  if (path == nullptr) return 0;
  char* text = read_whole_file(path);
  if (text == nullptr) return 0;
  const char* end = nullptr;
  cJSON* root = cJSON_ParseWithOpts(text, &end, 0);
  if (root == nullptr) {
    printf("Error: JSON parse failed\n");
    print_parse_position(path, text, end);
    free(text);
    return 0;
  }
  free(text);
  load_can_port(root);
  load_live_sensors(root);
  load_dtc_kinds(root);
  cJSON_Delete(root);
  return 1;
}
