#include "tools/ecu-sim/freeze_frame_answers.h"

namespace {

constexpr uint8_t SERVICE_FREEZE_FRAME = 0x02;
constexpr uint8_t POSITIVE_FREEZE_FRAME = 0x42;
constexpr uint8_t PID_FRAME_CODE = 0x02;
constexpr uint8_t PID_MONITORS_SINCE_CLEAR = 0x01;
constexpr uint8_t PID_MONITORS_THIS_CYCLE = 0x41;
constexpr int BITMAP_SPAN = 0x20;
constexpr uint8_t NRC_SERVICE_NOT_SUPPORTED = 0x11;

std::vector<uint8_t> frame_pids(const ecu_scenario& ecu, const ecu_memory& memory) {
  std::vector<uint8_t> supported = {PID_FRAME_CODE};
  if (memory.freeze_frame_stored)
    for (const auto& entry : ecu.freeze_frame.pids) supported.push_back(entry.first);
  return supported;
}

bool bitmap(const std::vector<uint8_t>& supported, int base, std::vector<uint8_t>* out) {
  uint32_t bits = 0;
  bool any = base == 0;
  for (uint8_t pid : supported) {
    if (pid > base && pid <= base + BITMAP_SPAN) bits |= 1u << (BITMAP_SPAN - (pid - base));
    if (pid > base + BITMAP_SPAN) bits |= 1u;
    if (pid > base) any = true;
  }
  if (!any) return false;
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(bits >> shift));
  return true;
}

obd_answer unknown_service() {
  obd_answer answer;
  answer.kind = obd_answer::payload;
  answer.bytes = {0x7F, SERVICE_FREEZE_FRAME, NRC_SERVICE_NOT_SUPPORTED};
  return answer;
}

}  // namespace

obd_answer freeze_frame_data(const ecu_scenario& ecu, const ecu_memory& memory,
                             const std::vector<uint8_t>& request) {
  std::vector<uint8_t> bytes = {POSITIVE_FREEZE_FRAME};
  if (!ecu.freeze_frame.stored) return unknown_service();
  const std::vector<uint8_t> supported = frame_pids(ecu, memory);
  for (size_t i = 1; i + 1 < request.size(); i += 2) {
    uint8_t pid = request[i];
    uint8_t frame = request[i + 1];
    if (frame != 0) continue;
    std::vector<uint8_t> data;
    if (pid % BITMAP_SPAN == 0) {
      if (!bitmap(supported, pid, &data)) continue;
    } else if (pid == PID_FRAME_CODE) {
      uint16_t code = memory.freeze_frame_stored ? ecu.freeze_frame.code : 0;
      data = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)};
    } else if (auto found = ecu.freeze_frame.pids.find(pid);
               memory.freeze_frame_stored && found != ecu.freeze_frame.pids.end()) {
      data = found->second;
    } else {
      continue;
    }
    bytes.push_back(pid);
    bytes.push_back(frame);
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  obd_answer answer;
  if (bytes.size() == 1) {
    if (ecu.unsupported_nrc == NO_NRC) return answer;
    answer.kind = obd_answer::payload;
    answer.bytes = {0x7F, SERVICE_FREEZE_FRAME, static_cast<uint8_t>(ecu.unsupported_nrc)};
    return answer;
  }
  answer.kind = obd_answer::payload;
  answer.bytes = std::move(bytes);
  return answer;
}

void reset_monitor_bytes(uint8_t pid, std::vector<uint8_t>* value) {
  if ((pid != PID_MONITORS_SINCE_CLEAR && pid != PID_MONITORS_THIS_CYCLE) || value->size() < 4) return;
  std::vector<uint8_t>& v = *value;
  if (pid == PID_MONITORS_SINCE_CLEAR) v[0] = 0x00;
  v[1] = static_cast<uint8_t>((v[1] & 0x0F) | ((v[1] & 0x07) << 4));
  v[3] = v[2];
}
