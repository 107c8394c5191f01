#include "agent/obd/ecu_info_file.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "agent/ground/config.h"
#include "agent/ground/whole_file.h"
#include "agent/obd/vehicle_info.h"
#include "common/ecu_info_keys.h"
#include "common/file_replace.h"
#include "common/paths.h"
#include "common/short_keys.h"

int g_pid_availability[PID_AVAILABILITY_SIZE];

namespace {

constexpr size_t PATH_SIZE = 512;
constexpr int PIDS_AFTER_RESET = 5;     // ENGLD, COLTMP, FULPRS, INTPRS, ENGRPM
constexpr size_t COMPARED_TEXT = 128;   // 127 characters of each compared value
constexpr mode_t FILE_MODE = 0644;      // the panel reads the file

char s_path[PATH_SIZE] = "";

// The last full scan: identification and availability flags.
struct kept_scan {
  bool valid;
  char vid[COMPARED_TEXT], cid[COMPARED_TEXT], cvn[COMPARED_TEXT];
  int flags[PID_AVAILABILITY_SIZE];
};
kept_scan s_kept = {};

const char* key_of_info_type(uint8_t info_type) {
  switch (info_type) {
    case INFOTYPE_VIN: return ecu_info_keys::VID;
    case INFOTYPE_CALIBRATION_ID: return ecu_info_keys::CID;
    case INFOTYPE_CVN: return ecu_info_keys::CVN;
    case INFOTYPE_ECU_NAME: return ecu_info_keys::ECUNM;
    default: return nullptr;
  }
}

cJSON* build_ecu_info_object() {
  cJSON* info = cJSON_CreateObject();
  if (info == nullptr) return nullptr;
  cJSON_AddStringToObject(info, ecu_info_keys::VID, ecu_info_keys::NOT_AVAILABLE);
  cJSON_AddStringToObject(info, ecu_info_keys::CID, ecu_info_keys::NOT_AVAILABLE);
  cJSON_AddStringToObject(info, ecu_info_keys::CVN, ecu_info_keys::NOT_AVAILABLE);
  cJSON_AddStringToObject(info, ecu_info_keys::ECUNM, ecu_info_keys::NOT_AVAILABLE);
  cJSON_AddStringToObject(info, ecu_info_keys::PROTO, ecu_info_keys::NOT_AVAILABLE);
  cJSON_AddNumberToObject(info, ecu_info_keys::BR, 0);
  for (int i = 0; i < g_vehicle_info_count && i < MAX_VEHICLE_INFO_RECORDS; ++i) {
    const char* key = key_of_info_type(g_vehicle_info[i].info_type);
    if (key == nullptr || g_vehicle_info[i].text[0] == '\0') continue;
    cJSON_ReplaceItemInObjectCaseSensitive(info, key,
                                           cJSON_CreateString(g_vehicle_info[i].text));
  }
  if (g_can_protocol[0] != '\0')
    cJSON_ReplaceItemInObjectCaseSensitive(info, ecu_info_keys::PROTO,
                                           cJSON_CreateString(g_can_protocol));
  if (g_can_bitrate > 0)
    cJSON_ReplaceItemInObjectCaseSensitive(info, ecu_info_keys::BR,
                                           cJSON_CreateNumber(g_can_bitrate));
  return info;
}

// The other ECUs' identification members, "N/A" for an InfoType not answered.
cJSON* build_other_ecus_array() {
  cJSON* list = cJSON_CreateArray();
  if (list == nullptr) return nullptr;
  for (int e = 0; e < g_other_ecu_count && e < MAX_ECUS - 1; ++e) {
    const other_ecu_info& other = g_other_ecu_info[e];
    cJSON* ecu = cJSON_CreateObject();
    char id[16];
    snprintf(id, sizeof id, "0x%X", other.response_id);
    cJSON_AddStringToObject(ecu, ecu_info_keys::ID, id);
    for (uint8_t info_type : {INFOTYPE_VIN, INFOTYPE_CALIBRATION_ID, INFOTYPE_CVN, INFOTYPE_ECU_NAME}) {
      const char* text = ecu_info_keys::NOT_AVAILABLE;
      for (int r = 0; r < other.record_count && r < OTHER_ECU_RECORDS; ++r)
        if (other.records[r].info_type == info_type && other.records[r].text[0] != '\0')
          text = other.records[r].text;
      cJSON_AddStringToObject(ecu, key_of_info_type(info_type), text);
    }
    cJSON_AddItemToArray(list, ecu);
  }
  return list;
}

cJSON* build_live_pids_object() {
  cJSON* live = cJSON_CreateObject();
  if (live == nullptr) return nullptr;
  for (int i = 0; i < pid_keys::COUNT; ++i)
    cJSON_AddNumberToObject(live, pid_keys::KEYS[i], g_pid_availability[i]);
  return live;
}

// True when the file holds exactly text: nothing to write. A parked car
// with no ECU resets the file about once a second, with the same text each
// time; flash is not worn for that.
bool file_holds(const char* path, const char* text) {
  // Not a FIFO or a link: that is never the text, and is replaced.
  FILE* file = open_regular_stream(path, SIZE_MAX);
  if (file == nullptr) return false;
  size_t length = strlen(text);
  static char chunk[4096];
  size_t at = 0;
  bool same = true;
  size_t n = 0;
  while (same && (n = fread(chunk, 1, sizeof chunk, file)) > 0) {
    same = at + n <= length && memcmp(chunk, text + at, n) == 0;
    at += n;
  }
  same = same && !ferror(file) && at == length;
  fclose(file);
  return same;
}

// Writes the text beside the file and renames it into place, so that a
// reader sees either the old file or the new one, never a part of one.
void replace_file(const char* path, const char* text) {
  if (file_holds(path, text)) return;
  file_replace::failure failed =
      file_replace::replace(path, text, strlen(text), FILE_MODE, file_replace::mode_rule::fixed);
  if (failed == file_replace::failure::create) {
    printf("OBD2_ERROR : Failed to open file: %s\n", path);
    return;
  }
  if (failed != file_replace::failure::none) {
    printf("OBD2_ERROR : Failed to write file: %s\n", path);
    return;
  }
  printf("OBD2_INFO : ECU info saved to %s\n", path);
}

void new_value_of(uint8_t info_type, char* out) {
  out[0] = '\0';
  for (int i = 0; i < g_vehicle_info_count && i < MAX_VEHICLE_INFO_RECORDS; ++i)
    if (g_vehicle_info[i].info_type == info_type) {
      snprintf(out, COMPARED_TEXT, "%s", g_vehicle_info[i].text);
      return;
    }
}

const char* saved_value_of(const cJSON* info, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(info, key);
  return cJSON_IsString(item) && item->valuestring != nullptr ? item->valuestring : "";
}

bool field_matches(const char* saved, const char* fresh) {
  return saved[0] != '\0' && strcmp(saved, ecu_info_keys::NOT_AVAILABLE) != 0 &&
         strcmp(saved, fresh) == 0;
}

// The whole file as a terminated text; nullptr (with its message) when absent.
char* read_saved_file(const char* path) {
  whole_file_failure failure;
  char* text = read_whole_file(path, &failure);
  if (failure == whole_file_failure::cannot_open)
    printf("OBD2_INFO : No existing ecu_info.json found. Forcing full scan.\n");
  else if (failure == whole_file_failure::no_memory)
    printf("OBD2_ERROR : malloc failed while reading ecu_info.json.\n");
  return text;
}

int compare_with(const cJSON* info) {
  char new_vid[COMPARED_TEXT], new_cid[COMPARED_TEXT], new_cvn[COMPARED_TEXT];
  new_value_of(INFOTYPE_VIN, new_vid);
  new_value_of(INFOTYPE_CALIBRATION_ID, new_cid);
  new_value_of(INFOTYPE_CVN, new_cvn);
  const char* saved_vid = saved_value_of(info, ecu_info_keys::VID);
  const char* saved_cid = saved_value_of(info, ecu_info_keys::CID);
  const char* saved_cvn = saved_value_of(info, ecu_info_keys::CVN);
  printf("OBD2_INFO : Comparing ECU info...\n");
  printf("  VID : saved='%s'  new='%s'\n", saved_vid, new_vid);
  printf("  CID : saved='%s'  new='%s'\n", saved_cid, new_cid);
  printf("  CVN : saved='%s'  new='%s'\n", saved_cvn, new_cvn);
  if (field_matches(saved_vid, new_vid) && field_matches(saved_cid, new_cid) &&
      field_matches(saved_cvn, new_cvn)) {
    printf("OBD2_INFO : ECU info matches saved file. Skipping PID scan and JSON update.\n");
    return 1;
  }
  printf("OBD2_INFO : ECU info mismatch or new vehicle. Proceeding with full scan.\n");
  return 0;
}

}  // namespace

int set_ecu_info_path(const char* path) {
  if (path == nullptr || strlen(path) >= PATH_SIZE) return 0;
  snprintf(s_path, sizeof s_path, "%s", path);
  return 1;
}

const char* ecu_info_path() { return s_path[0] != '\0' ? s_path : paths::ECU_INFO_JSON; }

int save_ecu_info_json() {
  cJSON* root = cJSON_CreateObject();
  if (root == nullptr) {
    printf("OBD2_ERROR : Failed to create JSON root\n");
    return 0;
  }
  cJSON* info = build_ecu_info_object();
  cJSON* live = build_live_pids_object();
  if (info == nullptr || live == nullptr) {
    printf("OBD2_ERROR : Failed to create JSON root\n");
    cJSON_Delete(info);
    cJSON_Delete(live);
    cJSON_Delete(root);
    return 0;
  }
  cJSON_AddItemToObject(root, ecu_info_keys::ECU_INFO, info);
  cJSON_AddItemToObject(root, ecu_info_keys::LIVE_PIDS, live);
  if (g_other_ecu_count > 0) cJSON_AddItemToObject(root, ecu_info_keys::OTHER_ECUS, build_other_ecus_array());
  char* text = cJSON_Print(root);
  cJSON_Delete(root);
  if (text == nullptr) {
    printf("OBD2_ERROR : Failed to create JSON root\n");
    return 0;
  }
  replace_file(ecu_info_path(), text);
  cJSON_free(text);
  return 1;
}

int reset_supported_pid() {
  printf("OBD2_INFO : RESETING SUPPORTED PID CONFIG FILE\n");
  for (int i = 0; i < PID_AVAILABILITY_SIZE; ++i) g_pid_availability[i] = i < PIDS_AFTER_RESET;
  build_vehicle_info_json(0);
  if (save_ecu_info_json() == 0) {
    printf("OBD2_ERROR : Error while creating ecu information packet.\n");
    return 0;
  }
  return 1;
}

void keep_scan_of_ecu() {
  new_value_of(INFOTYPE_VIN, s_kept.vid);
  new_value_of(INFOTYPE_CALIBRATION_ID, s_kept.cid);
  new_value_of(INFOTYPE_CVN, s_kept.cvn);
  memcpy(s_kept.flags, g_pid_availability, sizeof s_kept.flags);
  s_kept.valid = true;
}

int recall_known_ecu(int mode) {
  char vid[COMPARED_TEXT], cid[COMPARED_TEXT], cvn[COMPARED_TEXT];
  new_value_of(INFOTYPE_VIN, vid);
  new_value_of(INFOTYPE_CALIBRATION_ID, cid);
  new_value_of(INFOTYPE_CVN, cvn);
  if (s_kept.valid && strcmp(vid, s_kept.vid) == 0 && strcmp(cid, s_kept.cid) == 0 &&
      strcmp(cvn, s_kept.cvn) == 0)
    memcpy(g_pid_availability, s_kept.flags, sizeof s_kept.flags);
  build_vehicle_info_json(mode);
  return save_ecu_info_json();
}

int compare_vehicle_info_with_saved() {
  char* text = read_saved_file(ecu_info_path());
  if (text == nullptr) return 0;
  cJSON* root = cJSON_Parse(text);
  free(text);
  if (root == nullptr) {
    printf("OBD2_ERROR : Failed to parse ecu_info.json. Forcing full scan.\n");
    return 0;
  }
  const cJSON* info = cJSON_GetObjectItemCaseSensitive(root, ecu_info_keys::ECU_INFO);
  if (info == nullptr) {
    printf("OBD2_ERROR : ECU_INFO key missing in ecu_info.json. Forcing full scan.\n");
    cJSON_Delete(root);
    return 0;
  }
  int result = compare_with(info);
  cJSON_Delete(root);
  return result;
}
