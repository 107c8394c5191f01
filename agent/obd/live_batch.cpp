#include "agent/obd/live_batch.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/config.h"
#include "agent/ground/ecu_list.h"
#include "agent/obd/live_data.h"
#include "agent/obd/multi_pid.h"
#include "agent/obd/pid_answer.h"
#include "agent/obd/pid_catalogue.h"

namespace {

constexpr auto LIVE_PAUSE_AFTER_EACH = std::chrono::milliseconds(100);
constexpr size_t SINGLE_FRAME_SIZE = 8;
constexpr uint8_t NEGATIVE_RESPONSE = 0x7F;

struct ecu_batching {
  bool single_only;          // refused shared requests: one PID a request
  int passes;                // since the last fresh start
  bool alone[PID_SPACE];     // answered alone what it left out of a shared answer
  bool missing[PID_SPACE];   // refused or silent alone: not supported
};

// The probe's finding; not forgotten by the live passes' fresh starts.
struct ecu_support {
  bool known;
  bool supported[PID_SPACE];
};

ecu_batching s_11bit;
ecu_batching s_29bit;
ecu_support s_support[2];

ecu_batching& state_for(int mode) { return mode == ADDR_MODE_29BIT ? s_29bit : s_11bit; }
ecu_support& support_for(int mode) { return s_support[mode == ADDR_MODE_29BIT ? 1 : 0]; }

// Payload bytes after the length byte, as pid_answer does for a single frame.
size_t payload_length(const uint8_t* reply, size_t reply_len) {
  if (reply_len < 1) return 0;
  size_t payload = reply_len - 1;
  if (reply_len <= SINGLE_FRAME_SIZE && reply[0] < payload) payload = reply[0];
  return payload;
}

void print_answer(uint8_t pid, const uint8_t* data, size_t len) {
  if (!agent_log_debug_on()) return;
  flockfile(stdout);  // the dump stays whole between other threads' lines
  log_debug("response of live request (PID %X):\n", pid);
  log_debug(" [ %X ]  [ 41 ]  [ %X ] ", static_cast<unsigned>(2 + len), pid);
  for (size_t i = 0; i < len; ++i) log_debug(" [ %X ] ", data[i]);
  log_debug("\n\n");
  funlockfile(stdout);
}

float value_of(uint8_t pid, const uint8_t* data, size_t len) {
  // calculate_physical_value reads the reply as length byte, 41, PID, data.
  uint8_t reply[3 + PID_DATA_SIZE] = {static_cast<uint8_t>(2 + len), 0x41, pid};
  memcpy(reply + 3, data, len < PID_DATA_SIZE ? len : PID_DATA_SIZE);
  return calculate_physical_value(pid, reply, 3 + (len < PID_DATA_SIZE ? len : PID_DATA_SIZE));
}

// The distinct PIDs of the request list, in list order.
int distinct_pids(uint8_t* out) {
  bool seen[PID_SPACE] = {};
  int count = 0;
  for (int i = 0; i < g_supported_pid_count; ++i) {
    uint8_t pid = supported_pids[i].pid_number;
    if (seen[pid]) continue;
    seen[pid] = true;
    out[count++] = pid;
  }
  return count;
}

struct pass {
  int mode;
  ecu_batching& ecu;
  const batch_options& options;
  pid_reading* readings;
};

// Data bytes the catalogue's conversion reads.
size_t value_bytes(uint8_t pid) {
  for (int i = 0; i < num_pids; ++i)
    if (pids[i].pid_number == pid) return pids[i].data_bits / 8;
  return 1;
}

// The PID's bytes followed by whole PID and data pairs of other PIDs: a late
// answer to a request of several PIDs that began with this one, not the
// answer to this request. Other trailing bytes are an ECU's padding.
bool is_late_shared_answer(uint8_t pid, const uint8_t* data, size_t len) {
  const size_t own = j1979_data_bytes(pid) != 0 ? j1979_data_bytes(pid) : 1;
  if (!known_data_length(pid) || len <= own + 1) return false;
  size_t at = own;
  while (at < len) {
    const size_t bytes = j1979_data_bytes(data[at]);
    if (bytes == 0 || data[at] == pid || at + 1 + bytes > len) return false;
    at += 1 + bytes;
  }
  return true;
}

void keep_reading(pass& p, uint8_t pid, const uint8_t* data, size_t len) {
  pid_reading& r = p.readings[pid];
  r.got = true;
  r.len = static_cast<uint8_t>(len < PID_DATA_SIZE ? len : PID_DATA_SIZE);
  memcpy(r.data, data, r.len);
}

bool ask_alone(pass& p, uint8_t pid) {
  uint8_t request[8];
  prepare_request(request, 0x02, SID_CURRENT_DATA, pid);
  static uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  exchange_result result = send_obd2_request_to(p.mode, primary_response_id(p.mode), request,
                                                sizeof request, reply, &reply_len,
                                                p.options.request_kind);
  pause_between_requests(p.options.pause);
  uint8_t data[PID_DATA_SIZE];
  size_t len = 0;
  if (result != exchange_result::answer ||
      !pid_answer_data(reply, reply_len, SID_CURRENT_DATA, pid, data, sizeof data, &len))
    return false;
  if (len < value_bytes(pid)) {  // would read as a made-up value
    printf("OBD2 WARN: answer for PID %02X too short for its value\n", pid);
    return false;
  }
  if (is_late_shared_answer(pid, data, len)) {
    printf("OBD2 WARN: answer for PID %02X carries other PIDs too, not taken\n", pid);
    return false;
  }
  print_answer(pid, data, len);
  keep_reading(p, pid, data, len);
  return true;
}

// An answer in reply/reply_len, no answer at all, or a refusal.
exchange_result ask_together(pass& p, const uint8_t* batch, int count, uint8_t* reply,
                             size_t* reply_len) {
  uint8_t request[8];
  prepare_request(request, static_cast<uint8_t>(1 + count), SID_CURRENT_DATA, batch[0]);
  for (int i = 1; i < count; ++i) request[2 + i] = batch[i];
  exchange_result result = send_obd2_request_to(p.mode, primary_response_id(p.mode), request,
                                                sizeof request, reply, reply_len,
                                                p.options.request_kind);
  pause_between_requests(p.options.pause);
  if (result == exchange_result::answer && *reply_len >= 2 && reply[1] == NEGATIVE_RESPONSE)
    return exchange_result::refusal;
  return result;
}

// A refused shared request: each PID alone tells whether the ECU lacks it
// (the refusal was for that one) or refuses sharing (every one answers).
void after_refusal(pass& p, const uint8_t* batch, int count) {
  int lacking = 0;
  for (int i = 0; i < count; ++i) {
    if (ask_alone(p, batch[i])) continue;
    p.ecu.missing[batch[i]] = true;
    ++lacking;
  }
  if (lacking > 0) {
    printf("OBD2 WARN: ECU refused a request of %d PIDs, %d of them unsupported: left out\n",
           count, lacking);
    return;
  }
  printf("OBD2 WARN: ECU does not answer several PIDs in one request, asking one at a time\n");
  p.ecu.single_only = true;
}

void read_batch(pass& p, const uint8_t* batch, int count) {
  static uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  exchange_result result = ask_together(p, batch, count, reply, &reply_len);
  // Silence may only be a slow ECU's answer coming late (its time is learnt
  // from it): once more before taking the PIDs apart.
  if (result == exchange_result::no_answer && count > 1)
    result = ask_together(p, batch, count, reply, &reply_len);
  if (result == exchange_result::refusal) {
    if (count > 1) {
      after_refusal(p, batch, count);
    } else {
      p.ecu.missing[batch[0]] = true;
    }
    return;
  }
  pid_data parts[MAX_PIDS_PER_REQUEST];
  int split = result == exchange_result::answer
                  ? split_multi_pid_answer(reply + 1, payload_length(reply, reply_len), batch,
                                           count, parts)
                  : -1;
  if (result == exchange_result::answer && split < 0) {
    // Laid out some other way: one PID a request from now on.
    printf("OBD2 WARN: ECU does not answer several PIDs in one request, asking one at a time\n");
    p.ecu.single_only = true;
    for (int i = 0; i < count; ++i) ask_alone(p, batch[i]);
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (split >= 0 && parts[i].answered) {
      print_answer(batch[i], reply + 1 + parts[i].offset, parts[i].len);
      keep_reading(p, batch[i], reply + 1 + parts[i].offset, parts[i].len);
      continue;
    }
    // Left out (or a silent shared request): asked alone, it tells which it is.
    if (ask_alone(p, batch[i]))
      p.ecu.alone[batch[i]] = true;
    else
      p.ecu.missing[batch[i]] = true;
  }
}

bool asked_alone(const ecu_batching& ecu, uint8_t pid) {
  return ecu.single_only || ecu.alone[pid] || !known_data_length(pid);
}

// Up to six PIDs that may share a request, at most one fuel trim among them
// (its one or two bytes are told apart by the rest of the answer).
int next_batch(const uint8_t* pid_list, int count, bool* taken, const ecu_batching& ecu,
               uint8_t* batch) {
  int n = 0;
  bool variable = false;
  for (int i = 0; i < count && n < MAX_PIDS_PER_REQUEST; ++i) {
    uint8_t pid = pid_list[i];
    if (taken[i] || asked_alone(ecu, pid)) continue;
    bool is_variable = j1979_data_bytes(pid) == 0;
    if (is_variable && variable) continue;
    variable = variable || is_variable;
    taken[i] = true;
    batch[n++] = pid;
  }
  return n;
}

}  // namespace

void reset_live_batching() {
  memset(&s_11bit, 0, sizeof s_11bit);
  memset(&s_29bit, 0, sizeof s_29bit);
  memset(s_support, 0, sizeof s_support);
}

void set_probed_support(int mode, const bool* supported) {
  ecu_support& support = support_for(mode);
  support.known = true;
  memcpy(support.supported, supported, sizeof support.supported);
}

bool probed_unsupported(int mode, uint8_t pid) {
  const ecu_support& support = support_for(mode);
  return support.known && !support.supported[pid];
}

void read_pids_batched(int mode, const uint8_t* pid_list, int count, const batch_options& options,
                       pid_reading* readings) {
  ecu_batching& ecu = state_for(mode);
  pass p{mode, ecu, options, readings};
  static bool taken[PID_SPACE];
  memset(taken, 0, sizeof taken);
  const int n = count < PID_SPACE ? count : PID_SPACE;
  for (int i = 0; i < n; ++i) {
    readings[pid_list[i]].got = false;
    // Known to be missing: asking would only cost its wait.
    if (ecu.missing[pid_list[i]]) taken[i] = true;
  }
  for (int i = 0; i < n; ++i) {
    if (taken[i] || !asked_alone(ecu, pid_list[i])) continue;
    taken[i] = true;
    ask_alone(p, pid_list[i]);
  }
  uint8_t batch[MAX_PIDS_PER_REQUEST];
  while (!ecu.single_only) {
    int size = next_batch(pid_list, n, taken, ecu, batch);
    if (size == 0) break;
    read_batch(p, batch, size);
  }
  // PIDs not yet asked when the ECU turned out to refuse shared requests.
  for (int i = 0; i < n; ++i)
    if (!taken[i]) {
      taken[i] = true;
      ask_alone(p, pid_list[i]);
    }
}

void read_live_batched(int mode, float* values, bool* answered) {
  ecu_batching& ecu = state_for(mode);
  if (++ecu.passes > LIVE_BATCH_RETRY_PASSES) memset(&ecu, 0, sizeof ecu);
  uint8_t all[MAX_LIVE_SENSORS];
  const int count = distinct_pids(all);
  uint8_t asked[MAX_LIVE_SENSORS];
  int asked_count = 0;
  for (int i = 0; i < count; ++i)
    if (!probed_unsupported(mode, all[i])) asked[asked_count++] = all[i];
  static pid_reading readings[PID_SPACE];
  memset(readings, 0, sizeof readings);
  read_pids_batched(mode, asked, asked_count, {REQ_KIND_LIVE, LIVE_PAUSE_AFTER_EACH}, readings);
  for (int i = 0; i < g_supported_pid_count; ++i) {
    const pid_reading& r = readings[supported_pids[i].pid_number];
    answered[i] = r.got;
    values[i] = r.got ? value_of(supported_pids[i].pid_number, r.data, r.len) : 0.0f;
  }
}
