#include "agent/obd/multi_pid.h"

#include <initializer_list>

namespace {

constexpr uint8_t POSITIVE_CURRENT_DATA = 0x41;
constexpr int NOT_SPLIT = -1;
constexpr int AMBIGUOUS = -2;

struct pid_length {
  uint8_t pid;
  uint8_t bytes;     // the length, or the shorter of two
  uint8_t or_bytes;  // 0, or the longer length a PID may also have
};

// J1979 data lengths of the catalogue's PIDs; the fuel trims carry bank 3
// (or 4) in a second byte where the engine has it.
constexpr pid_length LENGTHS[] = {
    {0x04, 1, 0}, {0x05, 1, 0}, {0x06, 1, 2}, {0x07, 1, 2}, {0x08, 1, 2}, {0x09, 1, 2},
    {0x0A, 1, 0}, {0x0B, 1, 0}, {0x0C, 2, 0}, {0x0D, 1, 0}, {0x0E, 1, 0}, {0x0F, 1, 0},
    {0x10, 2, 0}, {0x11, 1, 0}, {0x14, 2, 0}, {0x15, 2, 0}, {0x16, 2, 0}, {0x17, 2, 0},
    {0x18, 2, 0}, {0x19, 2, 0}, {0x1A, 2, 0}, {0x1B, 2, 0}, {0x21, 2, 0}, {0x22, 2, 0},
    {0x23, 2, 0}, {0x2C, 1, 0}, {0x2D, 1, 0}, {0x2E, 1, 0}, {0x2F, 1, 0}, {0x30, 1, 0},
    {0x31, 2, 0}, {0x32, 2, 0}, {0x33, 1, 0}, {0x3C, 2, 0}, {0x3D, 2, 0}, {0x3E, 2, 0},
    {0x3F, 2, 0}, {0x42, 2, 0}, {0x43, 2, 0}, {0x44, 2, 0}, {0x45, 1, 0}, {0x46, 1, 0},
    {0x47, 1, 0}, {0x48, 1, 0}, {0x49, 1, 0}, {0x4A, 1, 0}, {0x4B, 1, 0}, {0x4C, 1, 0},
    {0x4D, 2, 0}, {0x4E, 2, 0}, {0x5C, 1, 0}, {0x5D, 2, 0}, {0x5E, 2, 0}, {0x61, 1, 0},
    {0x62, 1, 0}, {0x63, 2, 0},
};

const pid_length* length_of(uint8_t pid) {
  for (const pid_length& entry : LENGTHS)
    if (entry.pid == pid) return &entry;
  return nullptr;
}

int index_in(const uint8_t* requested, int count, uint8_t pid) {
  for (int i = 0; i < count; ++i)
    if (requested[i] == pid) return i;
  return -1;
}

struct split_job {
  const uint8_t* payload;
  size_t len;
  const uint8_t* requested;
  int count;
};

// Every way of reading the payload from `at` on: the number of readings
// (0, 1, or 2 meaning "more than one"), the first of them left in out.
int readings_from(const split_job& job, size_t at, pid_data* out) {
  if (at == job.len) return 1;
  const int slot = index_in(job.requested, job.count, job.payload[at]);
  const pid_length* length = length_of(job.payload[at]);
  if (slot < 0 || out[slot].answered || length == nullptr) return 0;
  int readings = 0;
  pid_data first[MAX_PIDS_PER_REQUEST];
  for (uint8_t bytes : {length->bytes, length->or_bytes}) {
    if (bytes == 0 || at + 1 + bytes > job.len) continue;
    out[slot] = {true, at + 1, bytes};
    const int rest = readings_from(job, at + 1 + bytes, out);
    if (rest > 0 && readings == 0)
      for (int i = 0; i < job.count; ++i) first[i] = out[i];
    readings += rest;
    out[slot] = {false, 0, 0};
  }
  if (readings > 0)
    for (int i = 0; i < job.count; ++i) out[i] = first[i];
  return readings > 1 ? 2 : readings;
}

}  // namespace

size_t j1979_data_bytes(uint8_t pid) {
  const pid_length* length = length_of(pid);
  return length == nullptr || length->or_bytes != 0 ? 0 : length->bytes;
}

bool known_data_length(uint8_t pid) { return length_of(pid) != nullptr; }

int split_multi_pid_answer(const uint8_t* payload, size_t payload_len, const uint8_t* requested,
                           int count, pid_data* out) {
  if (count < 0 || count > MAX_PIDS_PER_REQUEST) return NOT_SPLIT;
  for (int i = 0; i < count; ++i) out[i] = {false, 0, 0};
  if (payload == nullptr || payload_len < 1 || payload[0] != POSITIVE_CURRENT_DATA) return NOT_SPLIT;
  const split_job job{payload, payload_len, requested, count};
  const int readings = readings_from(job, 1, out);
  if (readings != 1) {
    for (int i = 0; i < count; ++i) out[i] = {false, 0, 0};
    return readings == 0 ? NOT_SPLIT : AMBIGUOUS;
  }
  int answered = 0;
  for (int i = 0; i < count; ++i) answered += out[i].answered;
  return answered;
}
