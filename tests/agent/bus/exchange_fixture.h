// Both can_cfg sockets on descriptor pairs whose other ends play the ECUs.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/config.h"
#include "agent/ground/ecu_list.h"
#include "can_frames.h"

// Short names for the tables of cases.
inline constexpr exchange_result ANSWER = exchange_result::answer;
inline constexpr exchange_result NO_ANSWER = exchange_result::no_answer;
inline constexpr exchange_result REFUSAL = exchange_result::refusal;

class ExchangeOnPairs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      int fds[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
      can_cfg[i].socket_fd = fds[0];
      ecu_fd_[i] = fds[1];
    }
    g_can_padding = 0x1AA;  // only the low byte is the fill byte
    saved_clock_ = g_exchange_clock;
    agent_log_set_debug(true);  // the cases read the frame dumps, which are debug lines
    forget_answer_times();      // no case inherits another's slow ECU
  }

  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      if (can_cfg[i].socket_fd >= 0) close(can_cfg[i].socket_fd);
      can_cfg[i].socket_fd = -1;
      close(ecu_fd_[i]);
    }
    g_exchange_clock = saved_clock_;
    g_can_padding = 0;
    agent_log_set_debug(false);
  }

  // The ECU end of the socket that serves `mode`.
  int ecu_fd(int mode) const { return ecu_fd_[mode == ADDR_MODE_11BIT ? 0 : 1]; }

  // Ends the agent's side of the pair so a scripted ECU still writing stops.
  void hang_up_agent_side() {
    for (int i = 0; i < 2; ++i) shutdown(can_cfg[i].socket_fd, SHUT_RDWR);
  }

  // Everything the agent has written towards the ECU of `mode` so far.
  std::vector<can_frame> frames_sent(int mode) const {
    std::vector<can_frame> frames;
    can_frame frame;
    while (recv(ecu_fd(mode), &frame, sizeof frame, MSG_DONTWAIT) == sizeof frame)
      frames.push_back(frame);
    return frames;
  }

  struct outcome {
    exchange_result result;
    size_t reply_len;
    std::vector<uint8_t> reply;  // the whole reply buffer
    std::string out;
    std::string err;
  };

  outcome exchange(int mode, const std::vector<uint8_t>& request, int kind,
                   std::vector<scripted_frame> script) {
    outcome o;
    o.reply.assign(REPLY_BUFFER_SIZE, 0xEE);
    o.reply_len = 999;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      virtual_exchange_clock clock;
      scripted_ecu ecu(ecu_fd(mode), std::move(script));
      o.result = send_obd2_request(mode, request.data(), request.size(), o.reply.data(),
                                   &o.reply_len, kind);
      hang_up_agent_side();
    }
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
  }

  int ecu_fd_[2] = {-1, -1};
  exchange_clock saved_clock_{};
};

inline const std::vector<uint8_t> REQUEST_PIDS_SUPPORTED = {0x02, 0x01, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
