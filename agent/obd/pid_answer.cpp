#include "agent/obd/pid_answer.h"

#include <cstring>

#include "agent/bus/isotp_exchange.h"

namespace {

constexpr uint8_t POSITIVE_OFFSET = 0x40;
constexpr size_t SINGLE_FRAME_SIZE = 8;  // a longer reply was reassembled from several frames
constexpr uint8_t FRAME_ZERO = 0x00;

}  // namespace

size_t reply_payload_length(const uint8_t* reply, size_t reply_len) {
  if (reply == nullptr || reply_len < 1) return 0;
  size_t payload = reply_len - 1;
  if (reply_len <= SINGLE_FRAME_SIZE && reply[0] < payload) payload = reply[0];
  return payload;
}

bool pid_answer_data(const uint8_t* reply, size_t reply_len, uint8_t service, uint8_t pid,
                     uint8_t* data, size_t data_size, size_t* data_len) {
  *data_len = 0;
  if (reply == nullptr) return false;
  size_t payload = reply_payload_length(reply, reply_len);
  size_t head = service == SID_FREEZE_FRAME ? 3 : 2;  // SID, PID[, frame]
  if (payload <= head) return false;
  const uint8_t* p = reply + 1;
  if (p[0] != static_cast<uint8_t>(service + POSITIVE_OFFSET) || p[1] != pid) return false;
  if (service == SID_FREEZE_FRAME && p[2] != FRAME_ZERO) return false;
  size_t n = payload - head;
  if (n > data_size) n = data_size;
  memcpy(data, p + head, n);
  *data_len = n;
  return true;
}

bool read_pid(int mode, uint32_t response_id, uint8_t service, uint8_t pid, uint8_t* data,
              size_t data_size, size_t* data_len) {
  *data_len = 0;
  uint8_t request[8];
  prepare_request(request, service == SID_FREEZE_FRAME ? 0x03 : 0x02, service, pid);
  if (service == SID_FREEZE_FRAME) request[3] = FRAME_ZERO;
  static uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  if (send_obd2_request_to(mode, response_id, request, sizeof request, reply, &reply_len,
                           REQ_KIND_LIVE) != exchange_result::answer)
    return false;
  return pid_answer_data(reply, reply_len, service, pid, data, data_size, data_len);
}
