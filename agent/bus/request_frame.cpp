// The 8-byte single-frame requests the agent sends.
#include "agent/bus/isotp_exchange.h"
#include "agent/ground/config.h"

int prepare_request(uint8_t* request, uint8_t byte0, uint8_t sid, uint8_t byte2) {
  request[0] = byte0;
  request[1] = sid;
  request[2] = byte2;
  for (int i = 3; i < 8; ++i) request[i] = static_cast<uint8_t>(g_can_padding & 0xFF);
  return 1;
}
