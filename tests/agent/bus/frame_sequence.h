// Arbitrary bytes as a sequence of datagrams from the ECU end, played against
// one exchange on a descriptor pair: what the randomized test and the fuzz
// target share. Every input ends with the ECU hanging up, so no exchange
// waits for a time-out.
#pragma once

#include <linux/can.h>
#include <linux/can/error.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"

struct sequence_outcome {
  exchange_result result;
  size_t reply_len;
};

// Decodes `data` into datagrams: each takes a selector byte (identifier,
// whole frame or a short read), a DLC byte that may exceed 8, and 8 data bytes.
inline std::vector<std::vector<uint8_t>> datagrams_from(const uint8_t* data, size_t size) {
  static const canid_t ids[] = {0x7E8, 0x7E9, 0x7EF, 0x7E0, 0x18DAF110 | CAN_EFF_FLAG,
                                0x7E8 | CAN_EFF_FLAG, CAN_ERR_FLAG | CAN_ERR_TX_TIMEOUT, 0x7F0};
  std::vector<std::vector<uint8_t>> out;
  size_t i = 1;
  while (i + 10 <= size && out.size() < 1200) {
    uint8_t selector = data[i];
    can_frame frame;
    memset(&frame, 0, sizeof frame);
    frame.can_id = ids[selector & 0x07];
    frame.can_dlc = data[i + 1];
    memcpy(frame.data, data + i + 2, 8);
    i += 10;
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&frame), reinterpret_cast<uint8_t*>(&frame) + sizeof frame);
    if ((selector & 0xF8) == 0xF8) bytes.resize(1 + selector % 15);  // a short read
    out.push_back(bytes);
  }
  return out;
}

// Sends every datagram while draining what the exchange writes back, then hangs up.
inline void play_datagrams(int fd, const std::vector<std::vector<uint8_t>>& datagrams) {
  size_t next = 0;
  while (next < datagrams.size()) {
    struct pollfd p = {fd, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, -1) < 0) break;
    uint8_t sink[64];
    while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    if (p.revents & (POLLERR | POLLHUP)) break;
    if (!(p.revents & POLLOUT)) continue;
    const std::vector<uint8_t>& d = datagrams[next];
    if (send(fd, d.data(), d.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) ++next;
    else if (errno != EAGAIN) break;
  }
  shutdown(fd, SHUT_WR);
}

// Runs one exchange over the input; the reply buffer is exactly as large as
// callers must provide, so a sanitizer sees any write past it.
inline sequence_outcome run_frame_sequence(const uint8_t* data, size_t size) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) abort();
  int mode = size > 0 && (data[0] & 1) ? ADDR_MODE_29BIT : ADDR_MODE_11BIT;
  can_cfg[mode == ADDR_MODE_11BIT ? 0 : 1].socket_fd = fds[0];
  std::vector<std::vector<uint8_t>> datagrams = datagrams_from(data, size);
  std::thread ecu([&] { play_datagrams(fds[1], datagrams); });

  uint8_t* reply = static_cast<uint8_t*>(malloc(REPLY_BUFFER_SIZE));
  uint8_t request[8] = {0x02, 0x09, 0x02, 0, 0, 0, 0, 0};
  sequence_outcome outcome;
  outcome.reply_len = 0;
  outcome.result = send_obd2_request(mode, request, sizeof request, reply, &outcome.reply_len, REQ_KIND_LIVE);
  shutdown(fds[0], SHUT_RDWR);
  ecu.join();
  free(reply);
  close(fds[0]);
  close(fds[1]);
  can_cfg[0].socket_fd = can_cfg[1].socket_fd = -1;
  return outcome;
}
