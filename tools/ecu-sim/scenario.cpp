#include "tools/ecu-sim/scenario.h"

#include <cjson/cJSON.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr canid_t DEFAULT_11BIT_RESPONSE = 0x7E8;
constexpr canid_t DEFAULT_29BIT_RESPONSE = 0x18DAF110;
constexpr size_t SCENARIO_SIZE_MAX = 1 << 20;

struct parse_error {
  std::string* text;
  bool failed = false;
  void set(const std::string& what) {
    if (!failed) *text = what;
    failed = true;
  }
};

std::string read_file(const char* path, std::string* error) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    *error = std::string("cannot open ") + path + ": " + strerror(errno);
    return {};
  }
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < SCENARIO_SIZE_MAX)
    text.append(chunk, got);
  fclose(file);
  if (text.size() >= SCENARIO_SIZE_MAX) *error = std::string(path) + " is larger than 1 MiB";
  return text;
}

// A number given as a JSON number or as hexadecimal text ("0x7E8", "7E8").
bool number_of(const cJSON* item, long* value) {
  if (cJSON_IsNumber(item)) {
    *value = static_cast<long>(item->valuedouble);
    return true;
  }
  if (!cJSON_IsString(item)) return false;
  char* end = nullptr;
  *value = strtol(item->valuestring, &end, 16);
  return end != item->valuestring && *end == '\0';
}

// "1A F8" or "1AF8" into bytes.
bool bytes_of(const char* text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  int nibbles = 0, value = 0;
  for (const char* p = text; *p; ++p) {
    if (isspace(static_cast<unsigned char>(*p))) continue;
    if (!isxdigit(static_cast<unsigned char>(*p))) return false;
    value = value * 16 + (isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (tolower(*p) - 'a' + 10));
    if (++nibbles == 2) {
      bytes->push_back(static_cast<uint8_t>(value));
      nibbles = value = 0;
    }
  }
  return nibbles == 0;
}

bool byte_key(const char* key, uint8_t* value) {
  std::vector<uint8_t> bytes;
  if (!bytes_of(key, &bytes) || bytes.size() != 1) return false;
  *value = bytes[0];
  return true;
}

long member_number(const cJSON* object, const char* name, long fallback, parse_error& err) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (item == nullptr || cJSON_IsNull(item)) return fallback;
  long value = fallback;
  if (!number_of(item, &value)) {
    err.set(std::string("\"") + name + "\" is not a number");
    return fallback;
  }
  return value;
}

bool member_bool(const cJSON* object, const char* name, bool fallback) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsBool(item) ? cJSON_IsTrue(item) : fallback;
}

const char* member_text(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(item) ? item->valuestring : nullptr;
}

std::vector<uint8_t> text_item(const char* text, size_t padded_to) {
  std::vector<uint8_t> payload = {0x01};  // one data item
  for (const char* p = text; *p; ++p) payload.push_back(static_cast<uint8_t>(*p));
  while (payload.size() < padded_to + 1) payload.push_back(0x00);
  return payload;
}

void parse_pid_value(const cJSON* item, pid_value* value, parse_error& err) {
  std::vector<uint8_t> bytes;
  if (cJSON_IsString(item)) {
    if (!bytes_of(item->valuestring, &bytes)) err.set("a PID value is not hexadecimal bytes");
    value->values = {bytes};
    return;
  }
  if (!cJSON_IsObject(item)) {
    err.set("a PID value is neither text nor an object");
    return;
  }
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(item, "values");
  if (cJSON_IsArray(list)) {
    const cJSON* entry;
    cJSON_ArrayForEach(entry, list) {
      if (!cJSON_IsString(entry) || !bytes_of(entry->valuestring, &bytes)) err.set("a PID value is not hexadecimal bytes");
      value->values.push_back(bytes);
    }
    value->step_ms = member_number(item, "step_ms", 1000, err);
    if (value->values.empty()) err.set("\"values\" is empty");
    return;
  }
  value->wave = true;
  value->wave_min = member_number(item, "min", 0, err);
  value->wave_max = member_number(item, "max", 255, err);
  value->period_ms = member_number(item, "period_ms", 10000, err);
  value->bytes = static_cast<int>(member_number(item, "bytes", 1, err));
  if (value->bytes < 1 || value->bytes > 4) err.set("\"bytes\" must be 1 to 4");
  if (value->period_ms <= 0 || value->step_ms <= 0) err.set("periods must be above 0");
}

void parse_pids(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  const cJSON* item;
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, "pids")) {
    uint8_t pid = 0;
    if (!byte_key(item->string, &pid)) {
      err.set(std::string("PID key \"") + item->string + "\" is not one hex byte");
      continue;
    }
    parse_pid_value(item, &e->pids[pid], err);
  }
  const cJSON* supported = cJSON_GetObjectItemCaseSensitive(ecu, "supported_pids");
  if (cJSON_IsArray(supported)) {
    e->supported_given = true;
    cJSON_ArrayForEach(item, supported) {
      uint8_t pid = 0;
      if (!cJSON_IsString(item) || !byte_key(item->valuestring, &pid)) {
        err.set("a supported PID is not one hex byte");
        continue;
      }
      e->supported.push_back(pid);
    }
  }
}

// A member given as one text or as an array of texts; false when it is neither.
bool member_texts(const cJSON* object, const char* name, std::vector<std::string>* texts) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  texts->clear();
  if (cJSON_IsString(item)) {
    texts->push_back(item->valuestring);
    return true;
  }
  if (!cJSON_IsArray(item) || cJSON_GetArraySize(item) == 0) return false;
  const cJSON* entry;
  cJSON_ArrayForEach(entry, item) {
    if (!cJSON_IsString(entry)) return false;
    texts->push_back(entry->valuestring);
  }
  return true;
}

void append_padded(const std::string& text, size_t size, std::vector<uint8_t>* out) {
  out->insert(out->end(), text.begin(), text.end());
  out->insert(out->end(), size - text.size(), 0x00);
}

// As an ECU lays them out: the number of calibrations, then 16 bytes each.
void parse_calibration_ids(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  std::vector<std::string> ids;
  if (!member_texts(ecu, "calibration_id", &ids)) return;
  std::vector<uint8_t> payload = {static_cast<uint8_t>(ids.size())};
  for (const std::string& id : ids) {
    if (id.size() > 16) err.set("a \"calibration_id\" is longer than 16 characters");
    append_padded(id.substr(0, 16), 16, &payload);
  }
  e->infotypes[0x04] = payload;
}

// The number of calibrations, then 4 bytes each; "cvn" gives 4 bytes per
// calibration, as one text or one text per calibration.
void parse_cvns(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  std::vector<std::string> texts;
  if (!member_texts(ecu, "cvn", &texts)) return;
  std::vector<uint8_t> payload = {0x00};
  for (const std::string& text : texts) {
    std::vector<uint8_t> bytes;
    if (!bytes_of(text.c_str(), &bytes) || bytes.empty() || bytes.size() % 4 != 0)
      err.set("a \"cvn\" is not 4 hexadecimal bytes per calibration");
    payload.insert(payload.end(), bytes.begin(), bytes.end());
  }
  payload[0] = static_cast<uint8_t>((payload.size() - 1) / 4);
  e->infotypes[0x06] = payload;
}

// "ECM-EngineControl" is sent as 4 bytes of acronym, '-', 15 bytes of name,
// each padded with NUL bytes.
void parse_ecu_name(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  const char* text = member_text(ecu, "ecu_name");
  if (text == nullptr) return;
  std::string name = text;
  size_t dash = name.find('-');
  if (dash == std::string::npos || dash > 4 || name.size() - dash - 1 > 15) {
    err.set("\"ecu_name\" is not an acronym of up to 4 characters, '-' and up to 15 characters");
    return;
  }
  std::vector<uint8_t> payload = {0x01};
  append_padded(name.substr(0, dash), 4, &payload);
  payload.push_back('-');
  append_padded(name.substr(dash + 1), 15, &payload);
  e->infotypes[0x0A] = payload;
}

void parse_vehicle_info(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  if (const char* vin = member_text(ecu, "vin")) e->infotypes[0x02] = text_item(vin, 0);
  parse_calibration_ids(ecu, e, err);
  parse_cvns(ecu, e, err);
  parse_ecu_name(ecu, e, err);
  const cJSON* item;
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, "infotypes")) {
    uint8_t infotype;
    std::vector<uint8_t> bytes;
    if (!byte_key(item->string, &infotype) || !cJSON_IsString(item) || !bytes_of(item->valuestring, &bytes))
      err.set("an \"infotypes\" entry is not hex byte: hex bytes");
    e->infotypes[infotype] = bytes;
  }
}

void parse_dtcs(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  const char* names[3] = {"stored_dtcs", "pending_dtcs", "permanent_dtcs"};
  for (int kind = 0; kind < 3; ++kind) {
    const cJSON* item;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, names[kind])) {
      int code = cJSON_IsString(item) ? dtc_from_text(item->valuestring) : -1;
      if (code < 0) err.set(std::string("a code in \"") + names[kind] + "\" is not like P0133");
      e->dtcs[kind].push_back(static_cast<uint16_t>(code));
    }
  }
  const cJSON* clear = cJSON_GetObjectItemCaseSensitive(ecu, "clear");
  if (cJSON_IsObject(clear)) {
    e->clear_busy = static_cast<int>(member_number(clear, "busy", 0, err));
    const cJSON* answer = cJSON_GetObjectItemCaseSensitive(clear, "answer");
    long nrc = 0;
    if (answer != nullptr && !(cJSON_IsString(answer) && strcmp(answer->valuestring, "positive") == 0)) {
      if (!number_of(answer, &nrc)) err.set("\"clear.answer\" is neither \"positive\" nor an NRC");
      e->clear_answer = static_cast<int>(nrc & 0xFF);
    }
    e->clear_empties_codes = member_bool(clear, "empties_codes", true);
  }
}

void parse_freeze_frame(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  const cJSON* frame = cJSON_GetObjectItemCaseSensitive(ecu, "freeze_frame");
  if (frame == nullptr) return;
  const char* code = member_text(frame, "code");
  int value = code ? dtc_from_text(code) : -1;
  if (value < 0) {
    err.set("\"freeze_frame.code\" is not like P0420");
    return;
  }
  e->freeze_frame.stored = true;
  e->freeze_frame.code = static_cast<uint16_t>(value);
  const cJSON* item;
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(frame, "pids")) {
    uint8_t pid;
    std::vector<uint8_t> bytes;
    if (!byte_key(item->string, &pid) || !cJSON_IsString(item) || !bytes_of(item->valuestring, &bytes))
      err.set("a \"freeze_frame.pids\" entry is not PID: hex bytes");
    e->freeze_frame.pids[pid] = bytes;
  }
}

void parse_faults(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  const cJSON* item;
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, "faults")) {
    multiframe_fault f;
    const char* kind = member_text(item, "kind");
    if (kind && strcmp(kind, "wrong_sequence") == 0) f.kind = fault_kind::wrong_sequence;
    else if (kind && strcmp(kind, "interrupt") == 0) f.kind = fault_kind::interrupt;
    else if (kind && strcmp(kind, "repeat_consecutive") == 0) f.kind = fault_kind::repeat_consecutive;
    else err.set("a fault's \"kind\" is not \"wrong_sequence\", \"interrupt\" or \"repeat_consecutive\"");
    f.service = static_cast<int>(member_number(item, "service", ANY_SERVICE, err));
    f.count = static_cast<int>(member_number(item, "count", 1, err));
    e->faults.push_back(f);
  }
}

void parse_answers(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  const cJSON* item;
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, "nrc")) {
    uint8_t service = 0;
    long nrc = 0;
    if (!byte_key(item->string, &service) || !number_of(item, &nrc)) err.set("an \"nrc\" entry is not service: code");
    e->service_nrc[service] = static_cast<int>(nrc & 0xFF);
  }
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, "raw_answers")) {
    std::vector<uint8_t> request;
    if (!bytes_of(item->string, &request) || request.empty()) err.set("a \"raw_answers\" key is not hex bytes");
    std::vector<std::vector<uint8_t>>& frames = e->raw_answers[request];
    const cJSON* frame;
    cJSON_ArrayForEach(frame, item) {
      std::vector<uint8_t> bytes;
      if (!cJSON_IsString(frame) || !bytes_of(frame->valuestring, &bytes) || bytes.size() > 8)
        err.set("a raw answer frame is not up to 8 hex bytes");
      frames.push_back(bytes);
    }
  }
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, "delays_ms")) {
    std::vector<uint8_t> request;
    long ms = 0;
    if (!bytes_of(item->string, &request) || request.empty() || !cJSON_IsNumber(item))
      err.set("a \"delays_ms\" entry is not request bytes: milliseconds");
    else
      ms = static_cast<long>(item->valuedouble);
    e->delays_ms[request] = ms;
  }
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, "pending")) {
    std::vector<uint8_t> request;
    if (!bytes_of(item->string, &request) || request.empty() || !cJSON_IsNumber(item))
      err.set("a \"pending\" entry is not request bytes: count");
    else
      e->pending[request] = static_cast<int>(item->valuedouble);
  }
  e->pending_ms = member_number(ecu, "pending_ms", 200, err);
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(ecu, "silent_services")) {
    uint8_t service = 0;
    if (!cJSON_IsString(item) || !byte_key(item->valuestring, &service))
      err.set("a silent service is not one hex byte");
    e->silent_services.push_back(service);
  }
  long nrc = member_number(ecu, "unsupported_nrc", NO_NRC, err);
  e->unsupported_nrc = nrc == NO_NRC ? NO_NRC : static_cast<int>(nrc & 0xFF);
}

// An ECU that refuses a request of several PIDs as a whole once one of them
// is not supported, instead of answering the others.
void parse_shared_refusal(const cJSON* ecu, ecu_scenario* e, parse_error& err) {
  long nrc = member_number(ecu, "shared_unsupported_nrc", NO_NRC, err);
  e->shared_unsupported_nrc = nrc == NO_NRC ? NO_NRC : static_cast<int>(nrc & 0xFF);
}

void parse_ecu(const cJSON* ecu, size_t index, ecu_scenario* e, parse_error& err) {
  const char* name = member_text(ecu, "name");
  e->name = name ? name : "ecu" + std::to_string(index + 1);
  const char* addressing = member_text(ecu, "addressing");
  e->extended = addressing != nullptr && strcmp(addressing, "29bit") == 0;
  if (addressing && !e->extended && strcmp(addressing, "11bit") != 0)
    err.set("\"addressing\" is neither \"11bit\" nor \"29bit\"");
  long response = member_number(ecu, "response_id", e->extended ? DEFAULT_29BIT_RESPONSE : DEFAULT_11BIT_RESPONSE, err);
  e->response_id = static_cast<canid_t>(response) & (e->extended ? CAN_EFF_MASK : CAN_SFF_MASK);
  // ISO 15765-4 pairs: 0x7E8 answers for 0x7E0; 0x18DAF1xx answers for 0x18DAxxF1.
  e->physical_id = e->extended ? (0x18DA00F1u | ((e->response_id & 0xFF) << 8)) : e->response_id - 8;
  e->delay_ms = member_number(ecu, "delay_ms", 0, err);
  e->silent = member_bool(ecu, "silent", false);
  e->error_frame_before_answer = member_bool(ecu, "error_frame_before_answer", false);
  e->exact_dlc = member_bool(ecu, "exact_dlc", false);
  e->multi_pid = member_bool(ecu, "multi_pid", true);
  parse_pids(ecu, e, err);
  parse_vehicle_info(ecu, e, err);
  parse_dtcs(ecu, e, err);
  parse_freeze_frame(ecu, e, err);
  parse_faults(ecu, e, err);
  parse_answers(ecu, e, err);
  parse_shared_refusal(ecu, e, err);
}

void parse_scenario(const cJSON* root, scenario* s, parse_error& err) {
  if (const char* bus = member_text(root, "bus")) s->bus = bus;
  s->padding = static_cast<uint8_t>(member_number(root, "padding", 0, err));
  s->present = member_bool(root, "present", true);
  const cJSON* item;
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "presence")) {
    s->presence.push_back({member_number(item, "at_ms", 0, err), member_bool(item, "present", true)});
  }
  const cJSON* errors = cJSON_GetObjectItemCaseSensitive(root, "error_frames");
  if (cJSON_IsObject(errors)) {
    s->error_frame_every_ms = member_number(errors, "every_ms", 0, err);
    s->error_class = static_cast<uint32_t>(member_number(errors, "class", 1, err)) & CAN_ERR_MASK;
    const char* when = member_text(errors, "when");
    if (when == nullptr || strcmp(when, "present") == 0) s->error_when = error_frames_when::present;
    else if (strcmp(when, "absent") == 0) s->error_when = error_frames_when::absent;
    else if (strcmp(when, "always") == 0) s->error_when = error_frames_when::always;
    else err.set("\"error_frames.when\" is not \"present\", \"absent\" or \"always\"");
  }
  const cJSON* noise = cJSON_GetObjectItemCaseSensitive(root, "noise");
  if (cJSON_IsObject(noise)) {
    s->noise.id = static_cast<canid_t>(member_number(noise, "id", 0x7E9, err)) & CAN_SFF_MASK;
    s->noise.every_ms = member_number(noise, "every_ms", 50, err);
    s->noise.seed = static_cast<unsigned>(member_number(noise, "seed", 1, err));
    if (s->noise.every_ms <= 0) err.set("\"noise.every_ms\" must be above 0");
  }
  const cJSON* ecus = cJSON_GetObjectItemCaseSensitive(root, "ecus");
  if (!cJSON_IsArray(ecus)) err.set("\"ecus\" is missing or not an array");
  size_t index = 0;
  cJSON_ArrayForEach(item, ecus) {
    s->ecus.emplace_back();
    parse_ecu(item, index++, &s->ecus.back(), err);
  }
}

}  // namespace

int dtc_from_text(const char* text) {
  static const char letters[] = "PCBU";
  const char* letter = text[0] ? strchr(letters, toupper(static_cast<unsigned char>(text[0]))) : nullptr;
  if (letter == nullptr || strlen(text) != 5 || text[1] < '0' || text[1] > '3') return -1;
  for (int i = 2; i < 5; ++i) {
    if (!isxdigit(static_cast<unsigned char>(text[i]))) return -1;
  }
  int rest = static_cast<int>(strtol(text + 1, nullptr, 16));
  return static_cast<int>(letter - letters) << 14 | rest;
}

int load_scenario(const char* path, scenario* out, std::string* error) {
  error->clear();
  std::string text = read_file(path, error);
  if (!error->empty()) return 0;
  std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(text.c_str()), cJSON_Delete);
  if (!root) {
    *error = std::string(path) + " is not JSON";
    return 0;
  }
  scenario parsed;
  parse_error err{error};
  parse_scenario(root.get(), &parsed, err);
  if (err.failed) return 0;
  *out = std::move(parsed);
  return 1;
}
