#include "agent/obd/dtc_read.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "agent/bus/isotp_exchange.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/ecu_list.h"
#include "agent/obd/pid_answer.h"
#include "common/protocol.h"

char final_json[DTC_REPLY_SIZE];

namespace {

constexpr size_t FIRST_PAIR = 3;      // length byte, response SID, code count, then pairs
constexpr size_t CODE_TEXT_SIZE = 6;  // letter, four digits, terminator
constexpr int ASKS_PER_KIND = 2;      // a broken answer is asked for once more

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

// What the listed ECUs gave for one kind.
enum class kind_outcome { silent, answered, broken };

char array_buffer[DTC_REPLY_SIZE];
ecu_answer s_answers[MAX_ANSWERING_ECUS];

bool is_dtc_answer(uint8_t sid) { return sid == 0x43 || sid == 0x47 || sid == 0x4A; }

// Code text of a pair; false for the empty pair 00 00 that fills a list.
// Powertrain, chassis, body and network codes are all reported.
bool code_of_pair(uint8_t a, uint8_t b, char* code) {
  if (a == 0 && b == 0) return false;
  static const char letters[] = "PCBU";
  unsigned value = static_cast<unsigned>(a & 0x3F) * 256 + b;
  snprintf(code, CODE_TEXT_SIZE, "%c%04X", letters[a >> 6], value);
  return true;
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

bool array_holds(const cJSON* array, const char* code) {
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, array) {
    if (cJSON_IsString(item) && strcmp(item->valuestring, code) == 0) return true;
  }
  return false;
}

// Appends the codes not in the list yet: a code two ECUs report appears once.
void append_codes(cJSON* target, const char* array_text) {
  cJSON* parsed = cJSON_Parse(array_text);
  if (cJSON_IsArray(parsed)) {
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, parsed) {
      if (cJSON_IsString(item) && !array_holds(target, item->valuestring))
        cJSON_AddItemToArray(target, cJSON_Duplicate(item, 1));
    }
  }
  cJSON_Delete(parsed);
}

bool in_list(const uint32_t* ids, int count, uint32_t id) {
  for (int i = 0; i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}

// One kind from every listed ECU of the mode, asked once: the wait ends
// when each of them has answered. An ECU whose answer broke off or came out
// of sequence is asked once more; if it still gives none, the kind is broken.
kind_outcome read_kind(int mode, const dtc_kind& kind, cJSON* target) {
  uint8_t request[8];
  prepare_request(request, 0x01, kind.request_sid, static_cast<uint8_t>(g_can_padding & 0xFF));
  uint32_t expected[MAX_ECUS];
  int expected_count = listed_response_ids(mode, expected, MAX_ECUS);
  uint32_t valid[MAX_ANSWERING_ECUS], broken[MAX_ANSWERING_ECUS];
  int valid_count = 0, broken_count = 0;
  for (int ask = 0; ask < ASKS_PER_KIND; ++ask) {
    int count = 0;
    gather_obd2_answers(mode, request, sizeof request, expected, expected_count, s_answers,
                        MAX_ANSWERING_ECUS, &count, REQ_KIND_DTC_READ);
    for (int i = 0; i < count; ++i) {
      const ecu_answer& a = s_answers[i];
      // Fewer codes than its count says: cut short, as broken as an
      // unfinished multi-frame answer.
      const bool cut = a.result == exchange_result::answer && !dtc_answer_is_whole(a.reply, a.reply_len);
      if (cut)
        printf("OBD2 WARN: %s answer from ECU 0x%X holds fewer codes than it announces\n",
               kind.name, a.response_id);
      if (a.result == exchange_result::no_answer || cut) {
        if (!in_list(valid, valid_count, a.response_id) && !in_list(broken, broken_count, a.response_id))
          broken[broken_count++] = a.response_id;
        continue;
      }
      if (!in_list(valid, valid_count, a.response_id)) valid[valid_count++] = a.response_id;
      // A refusal: that ECU has no codes of this kind to give.
      if (a.result != exchange_result::answer) continue;
      for (size_t b = 0; b < a.reply_len; ++b) log_debug(kind.log_format, a.reply[b]);
      append_codes(target, decode_dtc_array(a.reply, a.reply_len));
    }
    int still_broken = 0;
    for (int i = 0; i < broken_count; ++i)
      if (!in_list(valid, valid_count, broken[i])) broken[still_broken++] = broken[i];
    broken_count = still_broken;
    // A listed ECU that gave nothing while another answered may have been
    // busy: it is asked once more too, and if it stays silent it is taken
    // not to have the service.
    int missing = 0;
    for (int i = 0; i < expected_count; ++i)
      missing += !in_list(valid, valid_count, expected[i]) && !in_list(broken, broken_count, expected[i]);
    bool others_answered = valid_count > 0;
    if (broken_count == 0 && (missing == 0 || !others_answered)) break;
    if (ask + 1 < ASKS_PER_KIND) {
      if (broken_count > 0)
        printf("OBD2 WARN: broken %s answer from ECU 0x%X, asking once more\n", kind.name, broken[0]);
      else
        printf("OBD2 WARN: %d ECUs gave no %s answer, asking once more\n", missing, kind.name);
    }
  }
  if (broken_count > 0) {
    printf("OBD2_ERROR : No valid %s answer from ECU 0x%X.\n", kind.name, broken[0]);
    return kind_outcome::broken;
  }
  return valid_count > 0 ? kind_outcome::answered : kind_outcome::silent;
}

// Leaves codes out until the text fits final_json, so that an oversized
// list never goes out as a cut, unreadable text: each time the last code of
// the longest list, so that every kind keeps its share. The reply then says
// how many codes it lacks ("LEFT_OUT" in DATA), never passing for complete.
char* print_fitting(cJSON* root, cJSON* data, cJSON* arrays[KIND_COUNT]) {
  char* text = cJSON_PrintUnformatted(root);
  int dropped = 0;
  cJSON* left_out = nullptr;
  while (text != nullptr && strlen(text) >= DTC_REPLY_SIZE) {
    int longest = 0;
    for (int k = 1; k < KIND_COUNT; ++k)
      if (cJSON_GetArraySize(arrays[k]) > cJSON_GetArraySize(arrays[longest])) longest = k;
    int size = cJSON_GetArraySize(arrays[longest]);
    if (size == 0) break;
    cJSON_DeleteItemFromArray(arrays[longest], size - 1);
    ++dropped;
    if (left_out == nullptr) left_out = cJSON_AddNumberToObject(data, protocol::KEY_LEFT_OUT, 0);
    cJSON_SetNumberValue(left_out, dropped);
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

// The array's layout is cJSON's formatted one: ["P0133", "P0420"]. The
// count byte allows 255 codes of 9 characters each: they always fit.
// A single frame's fill bytes are not codes: the walk ends where its length
// byte says the answer ends.
const char* decode_dtc_array(const uint8_t* reply, size_t reply_len) {
  snprintf(array_buffer, sizeof array_buffer, "[]");
  reply_len = 1 + reply_payload_length(reply, reply_len);
  if (reply_len <= FIRST_PAIR || !is_dtc_answer(reply[1]) || reply[2] == 0) return array_buffer;
  cJSON* codes = cJSON_CreateArray();
  for (int pair = 0; pair < reply[2]; ++pair) {
    size_t at = FIRST_PAIR + 2 * static_cast<size_t>(pair);
    if (at + 2 > reply_len) break;
    char code[CODE_TEXT_SIZE];
    if (!code_of_pair(reply[at], reply[at + 1], code)) continue;
    if (!array_holds(codes, code)) cJSON_AddItemToArray(codes, cJSON_CreateString(code));
  }
  if (!cJSON_PrintPreallocated(codes, array_buffer, sizeof array_buffer, 1))
    snprintf(array_buffer, sizeof array_buffer, "[]");
  cJSON_Delete(codes);
  return array_buffer;
}

bool dtc_answer_is_whole(const uint8_t* reply, size_t reply_len) {
  size_t payload = reply_payload_length(reply, reply_len);
  if (payload < FIRST_PAIR - 1) return false;  // response SID and count byte
  return (payload - (FIRST_PAIR - 1)) / 2 >= reply[2];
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
  bool broken = false;
  int modes[2];
  int mode_count = modes_of_list(modes);
  for (int m = 0; m < mode_count && !broken; ++m)
    for (int k = 0; k < KIND_COUNT && !broken; ++k)
      if (enabled[k]) {
        ++asked;
        kind_outcome outcome = read_kind(modes[m], KINDS[k], arrays[k]);
        answered += outcome == kind_outcome::answered;
        broken = outcome == kind_outcome::broken;
      }
  // Empty lists from an ECU that never answered, or lists that a broken
  // answer left short, would read as complete: the read fails instead,
  // reported and retried.
  if (broken || (asked > 0 && answered == 0)) {
    if (!broken) printf("OBD2_ERROR : No answer to any DTC request.\n");
    for (cJSON* array : arrays) cJSON_Delete(array);
    cJSON_Delete(root);
    return nullptr;
  }
  cJSON* data = cJSON_CreateObject();
  for (int k = 0; k < KIND_COUNT; ++k) cJSON_AddItemToObject(data, KINDS[k].name, arrays[k]);
  cJSON_AddItemToObject(root, protocol::KEY_DATA, data);
  char* text = print_fitting(root, data, arrays);
  snprintf(final_json, sizeof final_json, "%s", text != nullptr ? text : "");
  cJSON_free(text);
  cJSON_Delete(root);
  printf("final json: %s\n", final_json);
  return final_json;
}
