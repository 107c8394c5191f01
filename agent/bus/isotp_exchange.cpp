// The request/response exchange: one single-frame request, then a single
// frame or a reassembled multi-frame answer with its one flow control.
#include "agent/bus/isotp_exchange.h"

#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "agent/bus/can_error_log.h"
#include "agent/bus/can_interface.h"
#include "agent/core/config.h"

namespace {

constexpr uint32_t RESPONSE_11BIT_BASE = 0x7E8;      // first of the eight ECU response addresses
constexpr uint32_t RESPONSE_11BIT_MASK = 0x7F8;      // keeps 0x7E8 to 0x7EF together
constexpr uint32_t PHYSICAL_ADDRESS_OFFSET = 8;      // response address minus its request address
constexpr uint32_t RESPONSE_29BIT_ID = 0x18DAF110;   // ECU 0x10 answering tester 0xF1
constexpr uint32_t FLOW_CONTROL_29BIT_ID = 0x18DA10F1;  // tester 0xF1 to ECU 0x10
constexpr int LONG_WAIT_MS = 10000;                  // DTC read, DTC clear, vehicle information
constexpr int SHORT_WAIT_MS = 100;                   // every other request kind
constexpr long long FOREIGN_FRAME_GRACE_US = 500000;  // foreign frames tolerated this long
constexpr size_t REASSEMBLY_SIZE = 4096;              // 12-bit length field plus its length byte
constexpr uint8_t NEGATIVE_RESPONSE_SID = 0x7F;
constexpr uint8_t PCI_FIRST_FRAME = 1;
constexpr uint8_t PCI_CONSECUTIVE_FRAME = 2;
constexpr uint8_t FLOW_CONTINUE_TO_SEND = 0x30;
constexpr int KEEP_WAITING = 1;

long long wall_clock_us() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec;
}

struct reception {
  int mode;
  int socket_fd;
  long long start_us;
  bool under_way;
  size_t total;
  size_t count;
  int expected_sequence;
  uint8_t buffer[REASSEMBLY_SIZE];
};

int frame_wait_ms(int request_kind) {
  switch (request_kind) {
    case REQ_KIND_DTC_READ:
    case REQ_KIND_DTC_CLEAR:
    case REQ_KIND_VEHICLE_INFO:
      return LONG_WAIT_MS;
    default:
      return SHORT_WAIT_MS;
  }
}

uint8_t fill_byte() { return static_cast<uint8_t>(g_can_padding & 0xFF); }

size_t data_length(const struct can_frame& frame) {
  return std::min<size_t>(frame.can_dlc, CAN_MAX_DLEN);
}

bool is_accepted(int mode, canid_t id) {
  if (mode == ADDR_MODE_11BIT) return ((id & CAN_SFF_MASK) & RESPONSE_11BIT_MASK) == RESPONSE_11BIT_BASE;
  if (mode == ADDR_MODE_29BIT) return (id & CAN_EFF_MASK) == RESPONSE_29BIT_ID;
  return false;
}

// Each ECU listens for its flow control on the physical request address
// paired with its response address (0x7E9 answers, 0x7E1 listens).
canid_t flow_control_id(int mode, canid_t sender_id) {
  if (mode == ADDR_MODE_11BIT) return (sender_id & CAN_SFF_MASK) - PHYSICAL_ADDRESS_OFFSET;
  return FLOW_CONTROL_29BIT_ID | CAN_EFF_FLAG;
}

int write_frame(int socket_fd, const struct can_frame& frame) {
  ssize_t written = write(socket_fd, &frame, sizeof frame);
  if (written == static_cast<ssize_t>(sizeof frame)) return 1;
  if (written >= 0) errno = EIO;
  return 0;
}

void print_request(const uint8_t* request, size_t request_len) {
  printf("REQUEST ");
  for (size_t i = 0; i < request_len; ++i) printf("[ %2x ] ", request[i]);
  printf("\n");
}

void print_response(const struct can_frame& frame) {
  const uint8_t* d = frame.data;
  printf("response : \n[ %02x ] [ %02x ] [ %02x ] [ %02x ] [ %02x ] [ %02x ] [ %02x ] [ %02x ] \n\n", d[0], d[1],
         d[2], d[3], d[4], d[5], d[6], d[7]);
}

int send_request(int mode, const can_cfg_entry& entry, const uint8_t* request,
                 size_t request_len) {
  struct can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = entry.request_id;
  if (mode == ADDR_MODE_29BIT) frame.can_id |= CAN_EFF_FLAG;
  frame.can_dlc = static_cast<uint8_t>(request_len);
  memcpy(frame.data, request, request_len);
  if (write_frame(entry.socket_fd, frame)) return 1;
  perror("CAN write failed");
  return 0;
}

int send_flow_control(const reception& rx, canid_t sender_id) {
  struct can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = flow_control_id(rx.mode, sender_id);
  frame.can_dlc = CAN_MAX_DLEN;
  memset(frame.data, fill_byte(), sizeof frame.data);
  frame.data[0] = FLOW_CONTINUE_TO_SEND;
  frame.data[1] = 0;  // block size: all consecutive frames without further flow control
  frame.data[2] = 0;  // separation time
  return write_frame(rx.socket_fd, frame);
}

// 1: readable; -1: the wait failed or ended (the call ends).
int wait_readable(int socket_fd, int wait_ms) {
  struct pollfd readable = {socket_fd, POLLIN, 0};
  int ready = poll(&readable, 1, wait_ms);
  if (ready < 0) {
    perror("OBD2 ERROR: select() failed");
    return -1;
  }
  if (ready == 0) {
    printf("Timeout: No CAN frame received\n");
    return -1;
  }
  return 1;
}

// 1: a whole frame in `frame`; 0: a short read to ignore; -1: the call ends.
int receive_frame(int socket_fd, int wait_ms, struct can_frame* frame) {
  memset(frame, 0, sizeof *frame);
  // A frame already queued needs no wait: consecutive frames arrive in bursts.
  ssize_t got = recv(socket_fd, frame, sizeof *frame, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    if (wait_readable(socket_fd, wait_ms) < 0) return -1;
    got = read(socket_fd, frame, sizeof *frame);
  }
  if (got == 0) errno = ENETDOWN;  // the bus went away: waiting again would spin
  if (got <= 0) {
    perror("CAN read failed");
    return -1;
  }
  if (got < static_cast<ssize_t>(sizeof *frame)) return 0;
  print_response(*frame);
  return 1;
}

int take_whole_frame(const struct can_frame& frame, uint8_t* reply, size_t* reply_len) {
  size_t length = data_length(frame);
  memcpy(reply, frame.data, length);
  *reply_len = length;
  return 0;
}

int take_negative_response(const struct can_frame& frame, uint8_t* reply, size_t* reply_len) {
  take_whole_frame(frame, reply, reply_len);
  printf("OBD2 Negative Response: SID=0x%02X, NRC=0x%02X\n", frame.data[2], frame.data[3]);
  return -2;
}

int start_reception(reception& rx, const struct can_frame& frame, size_t* reply_len) {
  int total = ((frame.data[0] & 0x0F) << 8) + frame.data[1] + 1;
  printf(" >>>>>>> Total Len: %d <<<<<<<<\n", total);
  if (total > static_cast<int>(REASSEMBLY_SIZE)) return -1;

  size_t length = data_length(frame);
  // A first frame may claim less than it carries: never hold more than the total.
  size_t taken = std::min<size_t>(length < 2 ? 0 : length - 1, static_cast<size_t>(total));
  memcpy(rx.buffer, frame.data + 1, taken);
  rx.under_way = true;
  rx.total = static_cast<size_t>(total);
  rx.count = taken;
  rx.expected_sequence = 1;
  *reply_len = taken;
  if (!send_flow_control(rx, frame.can_id)) return -1;
  return KEEP_WAITING;
}

int take_consecutive(reception& rx, const struct can_frame& frame, uint8_t* reply,
                     size_t* reply_len) {
  int sequence = frame.data[0] & 0x0F;
  if (sequence != rx.expected_sequence % 16) {
    printf("OBD2 unexpected sequence: got 0x%02X, expected 0x%02X\n", sequence,
           rx.expected_sequence % 16);
    return -1;
  }
  size_t length = data_length(frame);
  size_t taken = std::min(length == 0 ? 0 : length - 1, rx.total - rx.count);
  memcpy(rx.buffer + rx.count, frame.data + 1, taken);
  rx.count += taken;
  *reply_len = rx.count;
  rx.expected_sequence += 1;
  printf("---------: response len : %zu copy len : %zu | expected seq : %d | Total len : %zu\n",
         rx.count, taken, rx.expected_sequence, rx.total);
  if (rx.count < rx.total) return KEEP_WAITING;
  memcpy(reply, rx.buffer, rx.total);
  *reply_len = rx.total;
  return 0;
}

int handle_frame(reception& rx, const struct can_frame& frame, uint8_t* reply,
                 size_t* reply_len) {
  if (frame.can_id & CAN_ERR_FLAG) {
    log_can_error_frame(frame);
    return KEEP_WAITING;
  }
  if (!is_accepted(rx.mode, frame.can_id)) return KEEP_WAITING;
  int frame_type = frame.data[0] >> 4;
  // In a first frame byte 1 is the length and in a consecutive frame of the
  // message under way it is payload: 0x7F there is data, not a refusal.
  bool byte1_is_data = frame_type == PCI_FIRST_FRAME ||
                       (frame_type == PCI_CONSECUTIVE_FRAME && rx.under_way);
  if (!byte1_is_data && frame.data[1] == NEGATIVE_RESPONSE_SID)
    return take_negative_response(frame, reply, reply_len);

  if (frame_type == PCI_FIRST_FRAME) return start_reception(rx, frame, reply_len);
  if (frame_type == PCI_CONSECUTIVE_FRAME && rx.under_way)
    return take_consecutive(rx, frame, reply, reply_len);
  if (!rx.under_way) return take_whole_frame(frame, reply, reply_len);
  if (g_exchange_clock_us() - rx.start_us >= FOREIGN_FRAME_GRACE_US) return -1;
  return KEEP_WAITING;
}

}  // namespace

exchange_clock g_exchange_clock_us = wall_clock_us;

int send_obd2_request(int mode, const uint8_t* request, size_t request_len, uint8_t* reply,
                      size_t* reply_len, int request_kind) {
  if (request_len < 2 || request_len > CAN_MAX_DLEN) {
    printf("Invalid OBD2 request length: %zu bytes\n", request_len);
    return -1;
  }
  print_request(request, request_len);
  const can_cfg_entry& entry = can_cfg[mode == ADDR_MODE_11BIT ? 0 : 1];
  if (!send_request(mode, entry, request, request_len)) return -1;

  *reply_len = 0;
  reception rx;
  rx.mode = mode;
  rx.socket_fd = entry.socket_fd;
  rx.start_us = g_exchange_clock_us();
  rx.under_way = false;
  rx.total = 0;
  rx.count = 0;
  rx.expected_sequence = 0;

  const int wait_ms = frame_wait_ms(request_kind);
  for (;;) {
    struct can_frame frame;
    int received = receive_frame(entry.socket_fd, wait_ms, &frame);
    if (received < 0) return -1;
    if (received == 0) continue;
    int outcome = handle_frame(rx, frame, reply, reply_len);
    if (outcome != KEEP_WAITING) return outcome;
  }
}
