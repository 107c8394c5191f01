#include "agent/obd/freeze_frame_decode.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "common/protocol.h"

namespace {

constexpr int BITMAP_SPAN = 0x20;     // PIDs one bitmap covers
constexpr size_t BITMAP_BYTES = 4;
constexpr uint8_t LAST_BITMAP = 0xE0;  // covers E1 to FF: announces nothing further
constexpr char SYSTEM_LETTERS[] = {'P', 'C', 'B', 'U'};  // top two bits of the first byte

int catalogue_index_of(uint8_t pid) {
  for (int i = 0; i < num_pids; ++i)
    if (pids[i].pid_number == pid) return i;
  return -1;
}

cJSON* frame_object(const freeze_frame& frame) {
  cJSON* object = cJSON_CreateObject();
  cJSON_AddStringToObject(object, "DTC", frame.code);
  cJSON* values = cJSON_AddObjectToObject(object, "VALUES");
  for (int v = 0; v < frame.value_count && v < FREEZE_FRAME_VALUES; ++v) {
    const char* key = short_keys[frame.catalogue_index[v]];
    if (!frame.complete[v])
      cJSON_AddStringToObject(values, key, "--");
    else
      cJSON_AddNumberToObject(values, key, rounded_physical_value(frame.values[v]));
  }
  return object;
}

}  // namespace

bool freeze_frame_code(const uint8_t* data, size_t len, char code[DTC_TEXT_SIZE]) {
  if (data == nullptr || len < 2 || (data[0] == 0 && data[1] == 0)) return false;
  unsigned value = static_cast<unsigned>(data[0] & 0x3F) * 256 + data[1];
  snprintf(code, DTC_TEXT_SIZE, "%c%04X", SYSTEM_LETTERS[data[0] >> 6], value);
  return true;
}

bool mark_frame_pids(uint8_t base, const uint8_t* bitmap, size_t len, bool supported[256]) {
  if (bitmap == nullptr || len < BITMAP_BYTES) return false;
  uint32_t bits = (static_cast<uint32_t>(bitmap[0]) << 24) | (static_cast<uint32_t>(bitmap[1]) << 16) |
                  (static_cast<uint32_t>(bitmap[2]) << 8) | bitmap[3];
  // The last bit announces the next bitmap, not a value.
  for (int n = 1; n < BITMAP_SPAN; ++n)
    if (bits & (1u << (BITMAP_SPAN - n))) supported[(base + n) & 0xFF] = true;
  return (bits & 1u) != 0 && base < LAST_BITMAP;
}

bool add_frame_value(freeze_frame* frame, uint8_t pid, const uint8_t* data, size_t len) {
  int index = catalogue_index_of(pid);
  if (index < 0 || frame->value_count >= FREEZE_FRAME_VALUES || len == 0 || len > 5) return false;
  // calculate_physical_value reads the reply as length byte, 41, PID, data.
  uint8_t reply[8] = {static_cast<uint8_t>(2 + len), 0x41, pid};
  memcpy(reply + 3, data, len);
  frame->catalogue_index[frame->value_count] = index;
  frame->values[frame->value_count] = calculate_physical_value(pid, reply, 3 + len);
  frame->complete[frame->value_count] = len * 8 >= pids[index].data_bits;
  ++frame->value_count;
  return true;
}

bool build_freeze_frame_reply(const freeze_frame* frames, int count, char* out, size_t out_size,
                              int* left_out) {
  *left_out = 0;
  if (out == nullptr || out_size == 0) return false;
  out[0] = '\0';
  for (int kept = count < 0 ? 0 : count; kept >= 0; --kept) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, protocol::KEY_TYP, protocol::TYP_OBD);
    cJSON_AddNumberToObject(root, protocol::KEY_CMD, protocol::CMD_FREEZE_FRAME);
    cJSON* data = cJSON_AddObjectToObject(root, protocol::KEY_DATA);
    cJSON* array = cJSON_AddArrayToObject(data, "FRAMES");
    for (int f = 0; f < kept; ++f) cJSON_AddItemToArray(array, frame_object(frames[f]));
    char* text = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    bool fits = text != nullptr && strlen(text) < out_size;
    if (fits) snprintf(out, out_size, "%s", text);
    cJSON_free(text);
    if (fits) {
      *left_out = count - kept;
      return true;
    }
  }
  return false;
}
