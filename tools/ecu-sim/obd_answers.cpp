#include "tools/ecu-sim/obd_answers.h"

#include <algorithm>

#include "tools/ecu-sim/freeze_frame_answers.h"

namespace {

constexpr uint8_t POSITIVE_OFFSET = 0x40;
constexpr uint8_t NEGATIVE_SID = 0x7F;
constexpr uint8_t NRC_SERVICE_NOT_SUPPORTED = 0x11;
constexpr uint8_t NRC_BUSY_REPEAT_REQUEST = 0x21;
constexpr uint8_t NRC_SUB_FUNCTION_NOT_SUPPORTED = 0x12;
constexpr uint8_t SERVICE_LIVE = 0x01;
constexpr uint8_t SERVICE_FREEZE_FRAME = 0x02;
constexpr uint8_t SERVICE_STORED = 0x03;
constexpr uint8_t SERVICE_CLEAR = 0x04;
constexpr uint8_t SERVICE_PENDING = 0x07;
constexpr uint8_t SERVICE_VEHICLE_INFO = 0x09;
constexpr uint8_t SERVICE_PERMANENT = 0x0A;
constexpr int BITMAP_SPAN = 0x20;  // PIDs (or InfoTypes) one "supported" bitmap covers

obd_answer negative(uint8_t service, int nrc) {
  obd_answer a;
  a.kind = obd_answer::payload;
  a.bytes = {NEGATIVE_SID, service, static_cast<uint8_t>(nrc)};
  return a;
}

obd_answer positive(std::vector<uint8_t> bytes) {
  obd_answer a;
  a.kind = obd_answer::payload;
  a.bytes = std::move(bytes);
  return a;
}

obd_answer unsupported(const ecu_scenario& ecu, uint8_t service) {
  if (ecu.unsupported_nrc == NO_NRC) return {};
  return negative(service, ecu.unsupported_nrc);
}

// The "supported" bitmap for base+1 .. base+0x20; the last bit announces the next bitmap.
void append_bitmap(const std::vector<uint8_t>& supported, int base, std::vector<uint8_t>* out) {
  uint32_t bits = 0;
  for (uint8_t item : supported) {
    if (item > base && item <= base + BITMAP_SPAN) bits |= 1u << (BITMAP_SPAN - (item - base));
    if (item > base + BITMAP_SPAN) bits |= 1u;
  }
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(bits >> shift));
}

bool announces(const std::vector<uint8_t>& supported, int bitmap_id) {
  if (bitmap_id == 0) return true;
  return std::any_of(supported.begin(), supported.end(), [&](uint8_t item) { return item > bitmap_id; });
}

std::vector<uint8_t> supported_pids(const ecu_scenario& ecu) {
  if (ecu.supported_given) return ecu.supported;
  std::vector<uint8_t> pids;
  for (const auto& entry : ecu.pids) pids.push_back(entry.first);
  return pids;
}

std::vector<uint8_t> live_bytes(const pid_value& value, long long now_ms) {
  if (!value.wave) {
    size_t index = value.values.size() == 1 ? 0 : static_cast<size_t>(now_ms / value.step_ms) % value.values.size();
    return value.values[index];
  }
  long long phase = now_ms % value.period_ms;
  long long half = std::max<long long>(1, value.period_ms / 2);
  long long rise = phase < half ? phase : value.period_ms - phase;
  long long raw = value.wave_min + (value.wave_max - value.wave_min) * std::min(rise, half) / half;
  std::vector<uint8_t> bytes;
  for (int i = value.bytes - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(raw >> (8 * i)));
  return bytes;
}

// A request of several PIDs that holds one the ECU cannot answer (neither a
// supported bitmap nor a PID it has).
bool holds_unanswerable_pid(const ecu_scenario& ecu, const std::vector<uint8_t>& request,
                            const std::vector<uint8_t>& supported) {
  if (request.size() <= 2) return false;
  for (size_t i = 1; i < request.size(); ++i) {
    uint8_t pid = request[i];
    bool bitmap = pid % BITMAP_SPAN == 0 && announces(supported, pid);
    if (!bitmap && ecu.pids.find(pid) == ecu.pids.end()) return true;
  }
  return false;
}

obd_answer live_data(const ecu_scenario& ecu, const ecu_memory& memory, const std::vector<uint8_t>& request,
                     long long now_ms) {
  if (!ecu.multi_pid && request.size() > 2) return negative(SERVICE_LIVE, NRC_SUB_FUNCTION_NOT_SUPPORTED);
  std::vector<uint8_t> bytes = {SERVICE_LIVE + POSITIVE_OFFSET};
  const std::vector<uint8_t> supported = supported_pids(ecu);
  if (ecu.shared_unsupported_nrc != NO_NRC && holds_unanswerable_pid(ecu, request, supported))
    return negative(SERVICE_LIVE, ecu.shared_unsupported_nrc);
  for (size_t i = 1; i < request.size(); ++i) {
    uint8_t pid = request[i];
    if (pid % BITMAP_SPAN == 0 && announces(supported, pid)) {
      bytes.push_back(pid);
      append_bitmap(supported, pid, &bytes);
    } else if (auto found = ecu.pids.find(pid); found != ecu.pids.end()) {
      bytes.push_back(pid);
      std::vector<uint8_t> value = live_bytes(found->second, now_ms);
      if (memory.monitors_reset) reset_monitor_bytes(pid, &value);
      bytes.insert(bytes.end(), value.begin(), value.end());
    }
  }
  if (bytes.size() == 1) return unsupported(ecu, SERVICE_LIVE);
  return positive(bytes);
}

obd_answer vehicle_info(const ecu_scenario& ecu, const std::vector<uint8_t>& request) {
  if (request.size() < 2) return negative(SERVICE_VEHICLE_INFO, 0x13);  // incorrect length
  uint8_t infotype = request[1];
  std::vector<uint8_t> bytes = {SERVICE_VEHICLE_INFO + POSITIVE_OFFSET, infotype};
  if (infotype % BITMAP_SPAN == 0) {
    std::vector<uint8_t> known;
    for (const auto& entry : ecu.infotypes) known.push_back(entry.first);
    if (!announces(known, infotype)) return unsupported(ecu, SERVICE_VEHICLE_INFO);
    append_bitmap(known, infotype, &bytes);
    return positive(bytes);
  }
  auto found = ecu.infotypes.find(infotype);
  if (found == ecu.infotypes.end()) return unsupported(ecu, SERVICE_VEHICLE_INFO);
  // Byte by byte: GCC 12 sees an out-of-bounds copy in insert() here under
  // -fsanitize=thread (a false -Warray-bounds).
  for (uint8_t byte : found->second) bytes.push_back(byte);
  return positive(bytes);
}

obd_answer trouble_codes(uint8_t service, const std::vector<uint16_t>& codes) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(service + POSITIVE_OFFSET),
                                static_cast<uint8_t>(std::min<size_t>(codes.size(), 255))};
  for (uint16_t code : codes) {
    bytes.push_back(static_cast<uint8_t>(code >> 8));
    bytes.push_back(static_cast<uint8_t>(code & 0xFF));
  }
  return positive(bytes);
}

obd_answer clear_codes(const ecu_scenario& ecu, ecu_memory& memory) {
  if (memory.clear_busy_left > 0) {
    --memory.clear_busy_left;
    return negative(SERVICE_CLEAR, NRC_BUSY_REPEAT_REQUEST);
  }
  memory.clear_busy_left = ecu.clear_busy;  // the next clear is busy as often again
  if (ecu.clear_answer != NO_NRC) return negative(SERVICE_CLEAR, ecu.clear_answer);
  if (ecu.clear_empties_codes) {
    memory.dtcs[0].clear();
    memory.dtcs[1].clear();
    memory.freeze_frame_stored = false;
    memory.monitors_reset = true;
  }
  return positive({SERVICE_CLEAR + POSITIVE_OFFSET});
}

}  // namespace

ecu_memory fresh_memory(const ecu_scenario& ecu) {
  ecu_memory memory;
  for (int kind = 0; kind < 3; ++kind) memory.dtcs[kind] = ecu.dtcs[kind];
  memory.clear_busy_left = ecu.clear_busy;
  memory.freeze_frame_stored = ecu.freeze_frame.stored;
  for (const multiframe_fault& fault : ecu.faults) memory.fault_left.push_back(fault.count);
  return memory;
}

obd_answer answer_request(const ecu_scenario& ecu, ecu_memory& memory, const std::vector<uint8_t>& request,
                          long long now_ms) {
  if (request.empty()) return {};
  if (auto raw = ecu.raw_answers.find(request); raw != ecu.raw_answers.end()) {
    obd_answer a;
    a.kind = obd_answer::raw_frames;
    a.frames = raw->second;
    return a;
  }
  uint8_t service = request[0];
  // Functionally addressed requests of a service an ECU lacks get no answer.
  for (uint8_t silent : ecu.silent_services)
    if (silent == service) return {};
  if (auto nrc = ecu.service_nrc.find(service); nrc != ecu.service_nrc.end()) return negative(service, nrc->second);
  switch (service) {
    case SERVICE_LIVE:
      return live_data(ecu, memory, request, now_ms);
    case SERVICE_FREEZE_FRAME:
      return freeze_frame_data(ecu, memory, request);
    case SERVICE_STORED:
      return trouble_codes(service, memory.dtcs[0]);
    case SERVICE_PENDING:
      return trouble_codes(service, memory.dtcs[1]);
    case SERVICE_PERMANENT:
      return trouble_codes(service, memory.dtcs[2]);
    case SERVICE_CLEAR:
      return clear_codes(ecu, memory);
    case SERVICE_VEHICLE_INFO:
      return vehicle_info(ecu, request);
    default:
      return negative(service, NRC_SERVICE_NOT_SUPPORTED);
  }
}

const multiframe_fault* take_fault(const ecu_scenario& ecu, ecu_memory& memory, int service) {
  for (size_t i = 0; i < ecu.faults.size(); ++i) {
    const multiframe_fault& fault = ecu.faults[i];
    if (fault.service != ANY_SERVICE && fault.service != service) continue;
    if (memory.fault_left[i] == 0) continue;
    if (memory.fault_left[i] > 0) --memory.fault_left[i];
    return &fault;
  }
  return nullptr;
}
