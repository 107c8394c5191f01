#include "agent/ground/config_repair.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "agent/ground/whole_file.h"
#include "common/config_keys.h"
#include "common/file_replace.h"
#include "common/protocol.h"
#include "common/short_keys.h"

namespace {

using rule = bool (*)(const cJSON*);

constexpr mode_t NEW_FILE_MODE = 0644;  // a file that replaces none
constexpr size_t COPY_CHUNK = 4096;     // the broken file is copied in chunks of this size

bool whole_in(const cJSON* item, double low, double high) {
  if (!cJSON_IsNumber(item)) return false;
  double value = item->valuedouble;
  return std::isfinite(value) && value == std::trunc(value) && value >= low && value <= high;
}

bool is_padding(const cJSON* item) {
  return whole_in(item, config_keys::PADDING_MIN, config_keys::PADDING_MAX);
}
bool is_bitrate(const cJSON* item) {
  return whole_in(item, config_keys::BITRATE_MIN, config_keys::BITRATE_MAX);
}
bool is_flag(const cJSON* item) { return whole_in(item, 0, 1); }
bool is_count(const cJSON* item) { return whole_in(item, 0, INT32_MAX); }
bool is_text(const cJSON* item) { return cJSON_IsString(item) && item->valuestring != nullptr; }
bool is_can_type(const cJSON* item) {
  return is_text(item) && (strcmp(item->valuestring, config_keys::CAN_TYPE_CAN) == 0 ||
                           strcmp(item->valuestring, config_keys::CAN_TYPE_CANFD) == 0);
}
bool is_object(const cJSON* item) { return cJSON_IsObject(item); }
bool is_array(const cJSON* item) { return cJSON_IsArray(item); }

const char* why_not(rule check) {
  using namespace config_keys;
  const std::pair<rule, const char*> reasons[] = {
      {is_padding, NOT_A_FILL_BYTE}, {is_bitrate, NOT_A_BIT_RATE}, {is_flag, NOT_A_FLAG},
      {is_count, NOT_A_COUNT},       {is_can_type, NOT_A_CAN_TYPE}, {is_object, NOT_AN_OBJECT},
      {is_array, NOT_AN_ARRAY}};
  for (const auto& [known, why] : reasons)
    if (known == check) return why;
  return NOT_A_TEXT;
}

struct mending {
  const char* path;
  int mended = 0;

  void note(const std::string& member, const char* why, const char* value_from) {
    printf("OBD2 WARN: %s: %s %s: %s\n", path, member.c_str(), why, value_from);
    ++mended;
  }
};

// The factory's member `key` of `factory_parent` when it passes `check`.
const cJSON* factory_member(const cJSON* factory_parent, const char* key, rule check) {
  if (!cJSON_IsObject(factory_parent)) return nullptr;
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(factory_parent, key);
  return item != nullptr && check(item) ? item : nullptr;
}

// Puts the factory value (or `builtin`, or nothing) in place of a member
// that fails its check; the member itself when it passes or is absent.
cJSON* check_member(mending& m, const std::string& where, cJSON* object, const char* key,
                    rule check, const cJSON* factory_parent, cJSON* builtin) {
  cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  if (item == nullptr || check(item)) {
    cJSON_Delete(builtin);
    return item;
  }
  const cJSON* factory = factory_member(factory_parent, key, check);
  cJSON* value = factory != nullptr ? cJSON_Duplicate(factory, 1) : builtin;
  if (factory != nullptr) cJSON_Delete(builtin);
  m.note(where + key, why_not(check),
         factory != nullptr ? "factory value used"
                            : (value != nullptr ? "built-in value used" : "removed"));
  if (value == nullptr) {
    cJSON_DeleteItemFromObjectCaseSensitive(object, key);
    return nullptr;
  }
  cJSON_ReplaceItemInObjectCaseSensitive(object, key, value);
  return value;
}

const cJSON* factory_entry(const cJSON* factory_list, int index) {
  if (!cJSON_IsArray(factory_list)) return nullptr;
  const cJSON* entry = cJSON_GetArrayItem(factory_list, index);
  return cJSON_IsObject(entry) ? entry : nullptr;
}

// The entries stand in a fixed order (catalogue PID or relay output), so
// the factory's entry at the same position is the one to take from.
void check_entry(mending& m, const std::string& where, cJSON* entry, const cJSON* factory,
                 bool live) {
  check_member(m, where, entry, config_keys::NAME, is_text, factory, nullptr);
  if (live) {
    check_member(m, where, entry, config_keys::FNAME, is_text, factory, nullptr);
    check_member(m, where, entry, config_keys::UNIT, is_text, factory, nullptr);
  }
  check_member(m, where, entry, config_keys::SHOW, is_flag, factory, cJSON_CreateNumber(0));
}

void check_sensor_list(mending& m, const std::string& where, cJSON* owner,
                       const cJSON* factory_owner, int known_count, bool live) {
  cJSON* list = check_member(m, where, owner, config_keys::SENSORS, is_array, factory_owner,
                             cJSON_CreateArray());
  if (list == nullptr) return;
  const cJSON* factory_list = factory_member(factory_owner, config_keys::SENSORS, is_array);
  int size = cJSON_GetArraySize(list);
  if (size > known_count) {
    m.note(where + config_keys::SENSORS, "holds more entries than there can be",
           ("cut to " + std::to_string(known_count)).c_str());
    while (cJSON_GetArraySize(list) > known_count)
      cJSON_DeleteItemFromArray(list, cJSON_GetArraySize(list) - 1);
  }
  int index = 0;
  cJSON* entry = list->child;
  while (entry != nullptr) {
    cJSON* next = entry->next;
    std::string at = where + config_keys::SENSORS + "[" + std::to_string(index) + "].";
    const cJSON* factory = factory_entry(factory_list, index);
    if (!cJSON_IsObject(entry)) {
      m.note(at.substr(0, at.size() - 1), config_keys::NOT_AN_OBJECT,
             factory != nullptr ? "factory value used" : "built-in value used");
      // Without one, a hidden entry keeps the positions of those after it.
      cJSON* value = factory != nullptr ? cJSON_Duplicate(factory, 1) : cJSON_CreateObject();
      if (factory == nullptr) cJSON_AddNumberToObject(value, config_keys::SHOW, 0);
      cJSON_ReplaceItemViaPointer(list, entry, value);
    } else {
      check_entry(m, at, entry, factory, live);
    }
    entry = next;
    ++index;
  }
  check_member(m, where, owner, config_keys::SENSOR_COUNT, is_count, factory_owner, nullptr);
}

void check_can_port(mending& m, cJSON* root, const cJSON* factory) {
  cJSON* can_port = check_member(m, "", root, config_keys::CAN_PORT, is_object, factory,
                                 cJSON_CreateObject());
  if (can_port == nullptr) return;
  const cJSON* f = factory_member(factory, config_keys::CAN_PORT, is_object);
  const std::string at = std::string(config_keys::CAN_PORT) + ".";
  check_member(m, at, can_port, config_keys::PADDING, is_padding, f, cJSON_CreateNumber(0));
  check_member(m, at, can_port, config_keys::BITRATE, is_bitrate, f, cJSON_CreateNumber(500000));
  check_member(m, at, can_port, config_keys::CAN_TYPE, is_can_type, f,
               cJSON_CreateString(config_keys::CAN_TYPE_CAN));
  check_member(m, at, can_port, config_keys::ENGINE_TYPE, is_text, f,
               cJSON_CreateString(config_keys::ENGINE_MAHINDRA));
}

void check_live_page(mending& m, cJSON* root, const cJSON* factory) {
  cJSON* live = check_member(m, "", root, config_keys::LIVE_PAGE, is_object, factory,
                             cJSON_CreateObject());
  if (live == nullptr) return;
  check_sensor_list(m, std::string(config_keys::LIVE_PAGE) + ".", live,
                    factory_member(factory, config_keys::LIVE_PAGE, is_object), pid_keys::COUNT,
                    true);
}

void check_show_dtc(mending& m, cJSON* root, const cJSON* factory) {
  cJSON* show_dtc = check_member(m, "", root, config_keys::SHOW_DTC, is_object, factory,
                                 cJSON_CreateObject());
  if (show_dtc == nullptr) return;
  const cJSON* f = factory_member(factory, config_keys::SHOW_DTC, is_object);
  const std::string at = std::string(config_keys::SHOW_DTC) + ".";
  for (const char* kind : {config_keys::STRDTC, config_keys::PNDDTC, config_keys::PRMDTC})
    check_member(m, at, show_dtc, kind, is_flag, f, cJSON_CreateNumber(1));
}

// The home page's list: the engine-type object that can_port.Engine_type
// names, and the settings save's home_page.
void check_home_list(mending& m, cJSON* root, const cJSON* factory, const char* key) {
  cJSON* owner = check_member(m, "", root, key, is_object, factory, cJSON_CreateObject());
  if (owner == nullptr) return;
  check_sensor_list(m, std::string(key) + ".", owner, factory_member(factory, key, is_object),
                    protocol::RELAY_COUNT, false);
}

bool copy_stream(FILE* from, file_replace::replacement& to) {
  static char chunk[COPY_CHUNK];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, from)) > 0)
    if (!file_replace::write(to, chunk, n)) return false;
  return !ferror(from);
}

// An engine type named like one of the file's own sections is not a list.
bool is_section(const char* name) {
  for (const char* key : {config_keys::CAN_PORT, config_keys::LIVE_PAGE, config_keys::SHOW_DTC,
                          config_keys::HOME_PAGE})
    if (strcmp(name, key) == 0) return true;
  return false;
}

}  // namespace

int mend_config_document(cJSON** config, const cJSON* factory, const char* path) {
  mending m{path};
  if (!cJSON_IsObject(factory)) factory = nullptr;
  if (!cJSON_IsObject(*config)) {
    m.note("the file", config_keys::NOT_AN_OBJECT,
           factory != nullptr ? "factory value used" : "built-in value used");
    cJSON_Delete(*config);
    *config = factory != nullptr ? cJSON_Duplicate(factory, 1) : cJSON_CreateObject();
  }
  cJSON* root = *config;
  check_can_port(m, root, factory);
  check_live_page(m, root, factory);
  check_show_dtc(m, root, factory);
  const cJSON* can_port = cJSON_GetObjectItemCaseSensitive(root, config_keys::CAN_PORT);
  const cJSON* engine = cJSON_GetObjectItemCaseSensitive(can_port, config_keys::ENGINE_TYPE);
  if (is_text(engine) && engine->valuestring[0] != '\0' && !is_section(engine->valuestring))
    check_home_list(m, root, factory, engine->valuestring);
  check_home_list(m, root, factory, config_keys::HOME_PAGE);
  return m.mended;
}

int keep_broken_config(const char* config_path) {
  std::string path = config_path;
  FILE* old = open_regular_stream(path.c_str(), SIZE_MAX);
  if (old == nullptr) return 0;  // nothing there to keep, or not a file to copy
  std::string kept = path + BROKEN_CONFIG_SUFFIX;
  file_replace::replacement copy =
      file_replace::begin(kept, NEW_FILE_MODE, file_replace::mode_rule::keep_old);
  bool copied = copy_stream(old, copy);
  fclose(old);
  if (!copied) file_replace::abandon(copy);
  if (!copied || !file_replace::finish(copy)) {
    perror("OBD2_ERROR : Failed to keep the broken config file");
    return 0;
  }
  printf("OBD2_INFO : Broken config kept as %s\n", kept.c_str());
  return 1;
}

int write_mended_config(const char* config_path, const cJSON* config) {
  char* text = cJSON_Print(config);
  if (text == nullptr) return 0;
  int kept = keep_broken_config(config_path);
  file_replace::failure result = file_replace::replace(config_path, text, strlen(text), NEW_FILE_MODE,
                                                       file_replace::mode_rule::keep_old);
  free(text);
  if (result != file_replace::failure::none) {
    perror("OBD2_ERROR : Failed to write the mended config file");
    return 0;
  }
  printf("OBD2_INFO : Mended config written to %s\n", config_path);
  return kept;
}
