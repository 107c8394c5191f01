#include "agent/bus/answer_match.h"

#include <algorithm>

namespace {

constexpr uint8_t POSITIVE_OFFSET = 0x40;
constexpr uint8_t PCI_SINGLE_FRAME = 0;
constexpr uint8_t PCI_FIRST_FRAME = 1;
constexpr size_t SINGLE_FRAME_MAX = 7;

// Services whose answer repeats the request's parameters: current data
// (PIDs), freeze frame (PID and frame pairs), vehicle information (InfoType).
bool echoes_parameter(uint8_t sid) { return sid == 0x01 || sid == 0x02 || sid == 0x09; }

// Bytes of the request per parameter: a freeze-frame PID comes with its frame.
size_t parameter_stride(uint8_t sid) { return sid == 0x02 ? 2 : 1; }

bool positive_for(const request_key& key, const uint8_t* payload, size_t length) {
  if (length < 1 || payload[0] != static_cast<uint8_t>(key.sid + POSITIVE_OFFSET)) return false;
  if (key.parameter_count == 0) return true;
  if (length < 2) return false;
  for (int i = 0; i < key.parameter_count; ++i)
    if (payload[1] == key.parameters[i]) return true;
  return false;
}

}  // namespace

request_key key_of_request(const uint8_t* request, size_t request_len) {
  request_key key{request_len > 1 ? request[1] : uint8_t{0}, 0, {}};
  if (request_len < 2 || !echoes_parameter(key.sid)) return key;
  size_t payload = std::min<size_t>(request[0] & 0x0F, request_len - 1);  // SID and parameters
  // Vehicle information takes one InfoType a request.
  size_t last = key.sid == 0x09 ? std::min<size_t>(payload, 2) : payload;
  for (size_t at = 2; at <= last && key.parameter_count < MAX_KEY_PARAMETERS;
       at += parameter_stride(key.sid))
    key.parameters[key.parameter_count++] = request[at];
  return key;
}

frame_verdict classify_frame(const request_key& key, const struct can_frame& frame) {
  size_t dlc = std::min<size_t>(frame.can_dlc, CAN_MAX_DLEN);
  int type = frame.data[0] >> 4;
  if (type == PCI_FIRST_FRAME) {
    if (dlc < 2) return frame_verdict::malformed;
    size_t total = static_cast<size_t>(frame.data[0] & 0x0F) << 8 | frame.data[1];
    size_t carried = std::min(total, dlc - 2);
    return positive_for(key, frame.data + 2, carried) ? frame_verdict::first_frame
                                                      : frame_verdict::foreign;
  }
  if (type != PCI_SINGLE_FRAME) return frame_verdict::foreign;
  size_t length = frame.data[0] & 0x0F;
  if (length == 0 || length > SINGLE_FRAME_MAX || length + 1 > dlc) return frame_verdict::malformed;
  const uint8_t* payload = frame.data + 1;
  if (payload[0] == NEGATIVE_RESPONSE_SID) {
    if (length < 2 || payload[1] != key.sid) return frame_verdict::foreign;
    return length >= 3 && payload[2] == NRC_RESPONSE_PENDING ? frame_verdict::pending
                                                               : frame_verdict::refusal;
  }
  return positive_for(key, payload, length) ? frame_verdict::answer : frame_verdict::foreign;
}
