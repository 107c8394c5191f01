// A stand-in bus served by the test, the agent's CAN socket on it and an
// ecu-sim child playing the vehicle; ask() sends one request through the
// agent's exchange and keeps what the agent printed meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "sim_process.h"
#include "standin_fixture.h"

struct answer {
  exchange_result result;
  std::vector<uint8_t> reply;
  std::string out;
};

class SimOverStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = std::make_unique<bus_thread>();
    ASSERT_TRUE(bus_->serving());
    testing::internal::CaptureStderr();
    int ready = init_can_socket();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(ready, 1);
  }

  void start_sim(const std::string& scenario) {
    sim_ = std::make_unique<sim_process>(scenario);
    ASSERT_TRUE(sim_->start());
  }

  answer ask(int mode, std::vector<uint8_t> request, int kind) {
    request.resize(8, 0x00);
    answer a;
    a.reply.assign(REPLY_BUFFER_SIZE, 0);
    size_t reply_len = 0;
    testing::internal::CaptureStdout();
    a.result = send_obd2_request(mode, request.data(), request.size(), a.reply.data(), &reply_len, kind);
    a.out = testing::internal::GetCapturedStdout();
    a.reply.resize(reply_len);
    return a;
  }

  std::unique_ptr<bus_thread> bus_;
  std::unique_ptr<sim_process> sim_;
};
