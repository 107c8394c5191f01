#include "agent/obd/dtc_clear.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "agent/bus/isotp_exchange.h"
#include "agent/core/config.h"

namespace {

constexpr uint8_t SID_CLEAR_DTC = 0x04;
constexpr uint8_t SID_CLEAR_DTC_ANSWER = 0x44;
constexpr uint8_t NEGATIVE_RESPONSE = 0x7F;
constexpr uint8_t NRC_RESPONSE_PENDING = 0x78;
constexpr int MAX_BUSY_RETRIES = 5;     // request sent at most 6 times to a busy ECU
constexpr int MAX_SILENT_RETRIES = 5;   // and at most 6 times to a silent one
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(300);
constexpr size_t MIN_ANSWER_LEN = 3;

void print_answer(const uint8_t* reply, size_t reply_len) {
  printf("RESPONSE FOR CLEAR DTC : \n");
  for (size_t i = 0; i < reply_len; ++i) printf("[%02x] ", reply[i]);
  printf("\n\n");
}

}  // namespace

int handle_clear_dtc_command(int mode) {
  uint8_t request[8];
  prepare_request(request, 0x01, SID_CLEAR_DTC, static_cast<uint8_t>(g_can_padding & 0xFF));
  static uint8_t reply[REPLY_BUFFER_SIZE];
  int busy_retries = 0;
  int silent_retries = 0;
  for (;;) {
    memset(reply, 0, sizeof reply);
    size_t reply_len = 0;
    send_obd2_request(mode, request, sizeof request, reply, &reply_len, REQ_KIND_DTC_CLEAR);
    print_answer(reply, reply_len);
    if (reply_len < MIN_ANSWER_LEN) {
      if (++silent_retries > MAX_SILENT_RETRIES) {
        printf("OBD2: No response to Clear DTC request. Clear DTC failed.\n");
        return 0;
      }
      std::this_thread::sleep_for(RETRY_PAUSE);
      continue;
    }
    if (reply[1] == SID_CLEAR_DTC_ANSWER) {
      printf("OBD2: DTCs cleared successfully.\n");
      return 1;
    }
    if (reply[1] != NEGATIVE_RESPONSE) {
      printf("OBD2: Unexpected response to Clear DTC request.\n");
      return 0;
    }
    if (reply[3] != NRC_RESPONSE_PENDING) {
      printf("OBD2: Negative Response. NRC=0x%02X\n", reply[3]);
      return 0;
    }
    printf("OBD2: ECU busy clearing DTCs (NRC=0x78). Retrying...\n");
    if (++busy_retries > MAX_BUSY_RETRIES) {
      printf("OBD2: Retry limit reached. Clear DTC failed.\n");
      return 0;
    }
    std::this_thread::sleep_for(RETRY_PAUSE);
  }
}
