#include "agent/obd/multi_pid.h"

namespace {

constexpr uint8_t POSITIVE_CURRENT_DATA = 0x41;

struct pid_length {
  uint8_t pid;
  uint8_t bytes;
};

// J1979 data lengths of the catalogue's PIDs.
constexpr pid_length LENGTHS[] = {
    {0x04, 1}, {0x05, 1}, {0x0A, 1}, {0x0B, 1}, {0x0C, 2}, {0x0D, 1}, {0x0E, 1}, {0x0F, 1},
    {0x10, 2}, {0x11, 1}, {0x14, 2}, {0x15, 2}, {0x16, 2}, {0x17, 2}, {0x18, 2}, {0x19, 2},
    {0x1A, 2}, {0x1B, 2}, {0x21, 2}, {0x22, 2}, {0x23, 2}, {0x2C, 1}, {0x2D, 1}, {0x2E, 1},
    {0x2F, 1}, {0x30, 1}, {0x31, 2}, {0x32, 2}, {0x33, 1}, {0x3C, 2}, {0x3D, 2}, {0x3E, 2},
    {0x3F, 2}, {0x42, 2}, {0x43, 2}, {0x44, 2}, {0x45, 1}, {0x46, 1}, {0x47, 1}, {0x48, 1},
    {0x49, 1}, {0x4A, 1}, {0x4B, 1}, {0x4C, 1}, {0x4D, 2}, {0x4E, 2}, {0x5C, 1}, {0x5D, 2},
    {0x5E, 2}, {0x61, 1}, {0x62, 1}, {0x63, 2},
};

int index_in(const uint8_t* requested, int count, uint8_t pid) {
  for (int i = 0; i < count; ++i)
    if (requested[i] == pid) return i;
  return -1;
}

}  // namespace

size_t j1979_data_bytes(uint8_t pid) {
  for (const pid_length& entry : LENGTHS)
    if (entry.pid == pid) return entry.bytes;
  return 0;
}

int split_multi_pid_answer(const uint8_t* payload, size_t payload_len, const uint8_t* requested,
                           int count, pid_data* out) {
  for (int i = 0; i < count; ++i) out[i] = {false, 0, 0};
  if (payload == nullptr || payload_len < 1 || payload[0] != POSITIVE_CURRENT_DATA) return -1;
  int answered = 0;
  size_t at = 1;
  while (at < payload_len) {
    const int slot = index_in(requested, count, payload[at]);
    const size_t bytes = j1979_data_bytes(payload[at]);
    if (slot < 0 || out[slot].answered || bytes == 0 || at + 1 + bytes > payload_len) return -1;
    out[slot] = {true, at + 1, bytes};
    ++answered;
    at += 1 + bytes;
  }
  return answered;
}
