// Which identifiers the ECU answers on: 11-bit first, then 29-bit.
#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"

int detect_mode(const uint8_t* request, size_t request_len, uint8_t* reply, size_t* reply_len) {
  int result = send_obd2_request(ADDR_MODE_11BIT, request, request_len, reply, reply_len,
                                 REQ_KIND_MODE_DETECT);
  if (result == 0) return ADDR_MODE_11BIT;
  // An ECU that refuses on 11-bit is there: asking on 29-bit would only hide that.
  if (result == -2) return -2;

  result = send_obd2_request(ADDR_MODE_29BIT, request, request_len, reply, reply_len,
                             REQ_KIND_MODE_DETECT);
  if (result == 0) return ADDR_MODE_29BIT;
  if (result == -2) return -2;
  return 0;
}
