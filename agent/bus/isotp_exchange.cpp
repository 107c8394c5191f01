#include "agent/bus/isotp_exchange.h"

#include "agent/core/config.h"

int prepare_request(uint8_t* request, uint8_t byte0, uint8_t sid, uint8_t byte2) {
  request[0] = byte0;
  request[1] = sid;
  request[2] = byte2;
  for (int i = 3; i < 8; ++i) request[i] = static_cast<uint8_t>(g_can_padding & 0xFF);
  return 1;
}

int send_obd2_request(int, const uint8_t*, size_t, uint8_t*, size_t* reply_len, int) {
  *reply_len = 0;
  return -1;
}

int detect_mode(const uint8_t*, size_t, uint8_t*, size_t* reply_len) {
  *reply_len = 0;
  return 0;
}
