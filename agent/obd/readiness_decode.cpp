#include "agent/obd/readiness_decode.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/protocol.h"

namespace {

constexpr uint8_t MIL_BIT = 0x80;             // byte A
constexpr uint8_t DTC_COUNT_MASK = 0x7F;      // byte A
constexpr uint8_t COMPRESSION_BIT = 0x08;     // byte B bit 3
constexpr int BYTE_B_INCOMPLETE_SHIFT = 4;    // byte B: supported in bits 0-2, incomplete in 4-6
constexpr size_t MONITOR_BYTES = 4;           // A, B, C, D
constexpr int NO_BIT = -1;

struct monitor_layout {
  const char* key;
  int byte_b_bit;        // bit of byte B (both layouts), or NO_BIT
  int spark_bit;         // bit of bytes C/D for spark ignition, or NO_BIT
  int compression_bit;   // bit of bytes C/D for compression ignition, or NO_BIT
};

// In monitor_id order.
constexpr monitor_layout MONITORS[MONITOR_COUNT] = {
    {"MISFIRE", 0, NO_BIT, NO_BIT}, {"FUEL", 1, NO_BIT, NO_BIT},
    {"CCM", 2, NO_BIT, NO_BIT},     {"CAT", NO_BIT, 0, NO_BIT},
    {"HCAT", NO_BIT, 1, NO_BIT},    {"EVAP", NO_BIT, 2, NO_BIT},
    {"AIR", NO_BIT, 3, NO_BIT},     {"ACRF", NO_BIT, 4, NO_BIT},
    {"O2S", NO_BIT, 5, NO_BIT},     {"O2SHTR", NO_BIT, 6, NO_BIT},
    {"EGR", NO_BIT, 7, 7},          {"HCCAT", NO_BIT, NO_BIT, 0},
    {"NOXAT", NO_BIT, NO_BIT, 1},   {"BOOST", NO_BIT, NO_BIT, 3},
    {"EGS", NO_BIT, NO_BIT, 5},     {"PMFLT", NO_BIT, NO_BIT, 6},
};

struct counter_layout {
  uint8_t pid;
  const char* key;
};
constexpr counter_layout COUNTERS[COUNTER_COUNT] = {
    {0x21, "DISMIL"}, {0x31, "DISCLR"}, {0x4D, "TMIL"}, {0x4E, "TCLR"}};

monitor_state state_of(uint8_t supported_byte, uint8_t incomplete_byte, int supported_bit,
                       int incomplete_bit) {
  if ((supported_byte & (1u << supported_bit)) == 0) return MONITOR_UNSUPPORTED;
  return (incomplete_byte & (1u << incomplete_bit)) != 0 ? MONITOR_INCOMPLETE : MONITOR_COMPLETE;
}

void decode_monitors(const uint8_t* data, bool compression, monitor_state out[MONITOR_COUNT]) {
  for (int m = 0; m < MONITOR_COUNT; ++m) {
    const monitor_layout& layout = MONITORS[m];
    int bit = compression ? layout.compression_bit : layout.spark_bit;
    if (layout.byte_b_bit != NO_BIT)
      out[m] = state_of(data[1], data[1], layout.byte_b_bit,
                        layout.byte_b_bit + BYTE_B_INCOMPLETE_SHIFT);
    else if (bit != NO_BIT)
      out[m] = state_of(data[2], data[3], bit, bit);
    else
      out[m] = MONITOR_UNSUPPORTED;
  }
}

monitor_state merge_state(monitor_state vehicle, monitor_state ecu) {
  if (vehicle == MONITOR_UNSUPPORTED) return ecu;
  if (ecu == MONITOR_UNSUPPORTED) return vehicle;
  return vehicle == MONITOR_COMPLETE && ecu == MONITOR_COMPLETE ? MONITOR_COMPLETE
                                                                : MONITOR_INCOMPLETE;
}

// Two decimals, as the live reply gives its values.
double rounded(double value) { return std::round(value * 100.0) / 100.0; }

// Monitors of the vehicle's layout, and of the other one where an ECU of
// that layout supports them.
bool listed(const readiness_status& vehicle, int m) {
  if (monitor_in_layout(static_cast<monitor_id>(m), vehicle.compression)) return true;
  return vehicle.since_clear[m] != MONITOR_UNSUPPORTED || vehicle.this_cycle[m] != MONITOR_UNSUPPORTED;
}

cJSON* monitor_array(const readiness_status& vehicle) {
  cJSON* array = cJSON_CreateArray();
  for (int m = 0; m < MONITOR_COUNT; ++m) {
    if (!listed(vehicle, m)) continue;
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "ID", MONITORS[m].key);
    cJSON_AddStringToObject(item, "CLR", monitor_state_text(vehicle.since_clear[m]));
    cJSON_AddStringToObject(item, "DRV", monitor_state_text(vehicle.this_cycle[m]));
    cJSON_AddItemToArray(array, item);
  }
  return array;
}

}  // namespace

const char* monitor_key(monitor_id id) {
  return id >= 0 && id < MONITOR_COUNT ? MONITORS[id].key : "";
}

bool monitor_in_layout(monitor_id id, bool compression) {
  if (id < 0 || id >= MONITOR_COUNT) return false;
  const monitor_layout& layout = MONITORS[id];
  if (layout.byte_b_bit != NO_BIT) return true;
  return (compression ? layout.compression_bit : layout.spark_bit) != NO_BIT;
}

const char* monitor_state_text(monitor_state state) {
  switch (state) {
    case MONITOR_COMPLETE: return "complete";
    case MONITOR_INCOMPLETE: return "incomplete";
    default: return "unsupported";
  }
}

void clear_readiness(readiness_status* status) {
  memset(status, 0, sizeof *status);
  for (int m = 0; m < MONITOR_COUNT; ++m) {
    status->since_clear[m] = MONITOR_UNSUPPORTED;
    status->this_cycle[m] = MONITOR_UNSUPPORTED;
  }
}

bool decode_pid01(const uint8_t* data, size_t len, readiness_status* status) {
  if (data == nullptr || len < MONITOR_BYTES) return false;
  status->answered = true;
  status->mil_on = (data[0] & MIL_BIT) != 0;
  status->dtc_count = data[0] & DTC_COUNT_MASK;
  status->compression = (data[1] & COMPRESSION_BIT) != 0;
  decode_monitors(data, status->compression, status->since_clear);
  return true;
}

bool decode_pid41(const uint8_t* data, size_t len, readiness_status* status) {
  if (data == nullptr || len < MONITOR_BYTES) return false;
  if (!status->answered) status->compression = (data[1] & COMPRESSION_BIT) != 0;
  status->cycle_answered = true;
  decode_monitors(data, status->compression, status->this_cycle);
  return true;
}

void merge_readiness(readiness_status* vehicle, const readiness_status& ecu) {
  if (!ecu.answered && !ecu.cycle_answered) return;
  vehicle->mil_on = vehicle->mil_on || ecu.mil_on;
  vehicle->dtc_count += ecu.dtc_count;
  vehicle->compression = vehicle->compression || ecu.compression;
  vehicle->answered = vehicle->answered || ecu.answered;
  vehicle->cycle_answered = vehicle->cycle_answered || ecu.cycle_answered;
  for (int m = 0; m < MONITOR_COUNT; ++m) {
    vehicle->since_clear[m] = merge_state(vehicle->since_clear[m], ecu.since_clear[m]);
    vehicle->this_cycle[m] = merge_state(vehicle->this_cycle[m], ecu.this_cycle[m]);
  }
}

uint8_t counter_pid(counter_id id) { return COUNTERS[id].pid; }

void merge_counter(readiness_counter* vehicle, double value) {
  if (!vehicle->answered || value > vehicle->value) vehicle->value = value;
  vehicle->answered = true;
}

bool build_readiness_reply(const readiness_status& vehicle, int ecus_answered,
                           const readiness_counter counters[COUNTER_COUNT], char* out,
                           size_t out_size) {
  if (out == nullptr || out_size == 0) return false;
  out[0] = '\0';
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, protocol::KEY_TYP, protocol::TYP_OBD);
  cJSON_AddNumberToObject(root, protocol::KEY_CMD, protocol::CMD_READINESS);
  cJSON* data = cJSON_AddObjectToObject(root, protocol::KEY_DATA);
  cJSON_AddNumberToObject(data, "MIL", vehicle.mil_on ? 1 : 0);
  cJSON_AddNumberToObject(data, "DTCCNT", vehicle.dtc_count);
  cJSON_AddStringToObject(data, "IGN", vehicle.compression ? "compression" : "spark");
  cJSON_AddNumberToObject(data, "ECUCNT", ecus_answered);
  cJSON_AddNumberToObject(data, "DRVCYC", vehicle.cycle_answered ? 1 : 0);
  cJSON_AddItemToObject(data, "MON", monitor_array(vehicle));
  for (int c = 0; c < COUNTER_COUNT; ++c) {
    if (counters[c].answered)
      cJSON_AddNumberToObject(data, COUNTERS[c].key, rounded(counters[c].value));
    else
      cJSON_AddStringToObject(data, COUNTERS[c].key, "--");
  }
  char* text = cJSON_PrintUnformatted(root);
  cJSON_Delete(root);
  bool fits = text != nullptr && strlen(text) < out_size;
  if (fits) snprintf(out, out_size, "%s", text);
  cJSON_free(text);
  return fits;
}
