#include "agent/obd/dtc_read.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "agent/bus/isotp_exchange.h"
#include "agent/core/obd_thread.h"
#include "common/protocol.h"

char final_json[DTC_REPLY_SIZE];

namespace {

constexpr size_t FIRST_PAIR = 3;     // length byte, response SID, code count, then pairs
constexpr int REMEMBERED_CODES = 20; // repeats are recognised among the first 20 codes
constexpr size_t CODE_TEXT_SIZE = 6; // letter, four digits, terminator

struct dtc_kind {
  const char* name;          // kind name in show_dtc and array name in the reply
  uint8_t request_sid;
  const char* log_format;    // one line per reply byte
};

constexpr dtc_kind KINDS[] = {
    {protocol::DTC_STORED, 0x03, "stored dtc response : %d\n"},
    {protocol::DTC_PENDING, 0x07, "pending dtc response : %d\n"},
    {protocol::DTC_PERMANENT, 0x0A, "permanent dtc response : %d\n"},
};
constexpr int KIND_COUNT = 3;

char array_buffer[DTC_REPLY_SIZE];

bool is_dtc_answer(uint8_t sid) { return sid == 0x43 || sid == 0x47 || sid == 0x4A; }

// Code text of a pair, or false for codes the panel does not show: chassis
// and body codes, and the manufacturer range P3000 to P3FFF.
bool code_of_pair(uint8_t a, uint8_t b, char* code) {
  if (a == 0 && b == 0) return false;
  uint8_t system = a >> 6;
  if (system == 1 || system == 2) return false;
  if (system == 0 && ((a >> 4) & 0x3) == 3) return false;
  unsigned value = static_cast<unsigned>(a & 0x3F) * 256 + b;
  snprintf(code, CODE_TEXT_SIZE, "%c%04X", system == 0 ? 'P' : 'U', value);
  return true;
}

bool already_seen(const char seen[][CODE_TEXT_SIZE], int seen_count, const char* code) {
  for (int i = 0; i < seen_count; ++i)
    if (strcmp(seen[i], code) == 0) return true;
  return false;
}

void enabled_kinds(bool enabled[KIND_COUNT]) {
  int32_t count = 0;
  char names[MAX_DTC_KINDS][CONFIG_NAME_SIZE];
  get_dtc_info(&count, names);
  for (int k = 0; k < KIND_COUNT; ++k) {
    enabled[k] = false;
    for (int i = 0; i < count && i < MAX_DTC_KINDS; ++i)
      if (strcmp(names[i], KINDS[k].name) == 0) enabled[k] = true;
  }
}

void append_codes(cJSON* target, const char* array_text) {
  cJSON* parsed = cJSON_Parse(array_text);
  if (cJSON_IsArray(parsed)) {
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, parsed) cJSON_AddItemToArray(target, cJSON_Duplicate(item, 1));
  }
  cJSON_Delete(parsed);
}

// One kind from one ECU; false when the ECU did not answer at all (a
// negative response is an answer: that kind has no codes to give).
bool read_kind(int mode, const dtc_kind& kind, cJSON* target) {
  uint8_t request[8];
  prepare_request(request, 0x01, kind.request_sid, static_cast<uint8_t>(g_can_padding & 0xFF));
  static uint8_t reply[REPLY_BUFFER_SIZE];
  memset(reply, 0, sizeof reply);
  size_t reply_len = 0;
  const int result =
      send_obd2_request(mode, request, sizeof request, reply, &reply_len, REQ_KIND_DTC_READ);
  if (result != 0) return result == -2;
  for (size_t i = 0; i < reply_len; ++i) printf(kind.log_format, reply[i]);
  append_codes(target, decode_dtc_array(reply, reply_len));
  return true;
}

// Drops the last codes, permanent first, until the text fits final_json, so
// that an oversized list never goes out as a cut, unreadable text.
char* print_fitting(cJSON* root, cJSON* arrays[KIND_COUNT]) {
  char* text = cJSON_PrintUnformatted(root);
  int dropped = 0;
  for (int k = KIND_COUNT - 1; text != nullptr && strlen(text) >= DTC_REPLY_SIZE && k >= 0;) {
    if (cJSON_GetArraySize(arrays[k]) == 0) {
      --k;
      continue;
    }
    cJSON_DeleteItemFromArray(arrays[k], cJSON_GetArraySize(arrays[k]) - 1);
    ++dropped;
    cJSON_free(text);
    text = cJSON_PrintUnformatted(root);
  }
  if (dropped > 0) printf("OBD2 WARN: DTC reply too long, %d codes left out\n", dropped);
  return text;
}

}  // namespace

void get_dtc_info(int32_t* count, char names[MAX_DTC_KINDS][CONFIG_NAME_SIZE]) {
  *count = g_dtc_count < 0 ? 0 : (g_dtc_count > MAX_DTC_KINDS ? MAX_DTC_KINDS : g_dtc_count);
  for (int i = 0; i < *count; ++i)
    snprintf(names[i], CONFIG_NAME_SIZE, "%.*s", CONFIG_NAME_SIZE - 1, g_dtc_names[i]);
}

const char* decode_dtc_array(const uint8_t* reply, size_t reply_len) {
  snprintf(array_buffer, sizeof array_buffer, "[]");
  if (reply_len <= FIRST_PAIR || !is_dtc_answer(reply[1]) || reply[2] == 0) return array_buffer;
  char seen[REMEMBERED_CODES][CODE_TEXT_SIZE];
  int seen_count = 0;
  size_t used = snprintf(array_buffer, sizeof array_buffer, "[");
  bool first = true;
  for (int pair = 0; pair < reply[2]; ++pair) {
    size_t at = FIRST_PAIR + 2 * static_cast<size_t>(pair);
    if (at + 2 > reply_len) break;
    char code[CODE_TEXT_SIZE];
    if (!code_of_pair(reply[at], reply[at + 1], code)) continue;
    if (already_seen(seen, seen_count, code)) continue;
    if (seen_count < REMEMBERED_CODES) snprintf(seen[seen_count++], CODE_TEXT_SIZE, "%s", code);
    int n = snprintf(array_buffer + used, sizeof array_buffer - used, first ? "\"%s\"" : ", \"%s\"",
                     code);
    if (n < 0 || used + static_cast<size_t>(n) >= sizeof array_buffer - 1) break;
    used += static_cast<size_t>(n);
    first = false;
  }
  snprintf(array_buffer + used, sizeof array_buffer - used, "]");
  return array_buffer;
}

void keep_only_pending_in_stored(cJSON* stored, const cJSON* pending) {
  for (int i = cJSON_GetArraySize(stored) - 1; i >= 0; --i) {
    cJSON* item = cJSON_GetArrayItem(stored, i);
    if (!cJSON_IsString(item)) {
      cJSON_DeleteItemFromArray(stored, i);
      continue;
    }
    bool in_pending = false;
    const cJSON* other = nullptr;
    cJSON_ArrayForEach(other, pending) {
      if (cJSON_IsString(other) && strcmp(other->valuestring, item->valuestring) == 0) {
        in_pending = true;
        break;
      }
    }
    if (!in_pending) {
      printf("Removing STORED DTC %s (not present in PENDING)\n", item->valuestring);
      cJSON_DeleteItemFromArray(stored, i);
    }
  }
}

char* handle_dtc_command() {
  bool enabled[KIND_COUNT];
  enabled_kinds(enabled);
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, protocol::KEY_TYP, protocol::TYP_OBD);
  cJSON_AddNumberToObject(root, protocol::KEY_CMD, protocol::CMD_READ_DTC);
  cJSON* arrays[KIND_COUNT] = {cJSON_CreateArray(), cJSON_CreateArray(), cJSON_CreateArray()};
  int asked = 0;
  int answered = 0;
  for (int e = 0; e < g_ecu_count && e < MAX_ECUS; ++e)
    for (int k = 0; k < KIND_COUNT; ++k)
      if (enabled[k]) {
        ++asked;
        answered += read_kind(g_ecu_list[e].mode, KINDS[k], arrays[k]);
      }
  // Empty lists from an ECU that never answered would read as "no trouble
  // codes": a silent ECU is a failed read instead, reported and retried.
  if (asked > 0 && answered == 0) {
    printf("OBD2_ERROR : No answer to any DTC request.\n");
    for (cJSON* array : arrays) cJSON_Delete(array);
    cJSON_Delete(root);
    return nullptr;
  }
  keep_only_pending_in_stored(arrays[0], arrays[1]);
  cJSON* data = cJSON_CreateObject();
  for (int k = 0; k < KIND_COUNT; ++k) cJSON_AddItemToObject(data, KINDS[k].name, arrays[k]);
  cJSON_AddItemToObject(root, protocol::KEY_DATA, data);
  char* text = print_fitting(root, arrays);
  snprintf(final_json, sizeof final_json, "%s", text != nullptr ? text : "");
  cJSON_free(text);
  cJSON_Delete(root);
  printf("final json: %s\n", final_json);
  return final_json;
}
