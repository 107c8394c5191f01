// An ECU on the far end of the agent's two CAN sockets: socketpairs stand in
// for the 11-bit and the 29-bit socket, and a thread answers each request as
// the test says, segmenting long answers into ISO 15765-2 frames and waiting
// for the agent's flow control before the consecutive frames. The exchange
// runs on a virtual clock meanwhile: the ECU's delays are on that clock, and
// the waits for answers that never come take no real time.
#pragma once

#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../virtual_exchange_clock.h"
#include "agent/bus/can_interface.h"
#include "agent/ground/ecu_list.h"

struct EcuAnswer {
  std::vector<uint8_t> payload;  // service answer (0x41 ..., 0x7F ...); empty with silent
  bool silent = false;           // no answer at all
  int single_frame_dlc = 8;      // below 8: a short frame without fill
  std::chrono::milliseconds delay{0};
  uint32_t from = 0;             // response identifier; 0: 0x7E8 (11-bit) or 0x18DAF110
  int pending = 0;               // "response pending" answers first, 50 ms apart
  bool broken = false;           // a multi-frame answer that stops after its first frame
  int fill = -1;                 // byte after the answer in its frames; -1: FILL
};

inline EcuAnswer silence() { return EcuAnswer{{}, true}; }

// A request as the ECU saw it: the addressing mode and the 8 data bytes.
struct SeenRequest {
  int mode;
  std::vector<uint8_t> data;
};

class FakeEcu {
 public:
  using Responder = std::function<EcuAnswer(int mode, const std::vector<uint8_t>& request)>;
  // Several ECUs: each answer in turn, each from its own identifier.
  using Responders = std::function<std::vector<EcuAnswer>(int mode, const std::vector<uint8_t>& request)>;

  explicit FakeEcu(Responder responder)
      : FakeEcu(Responders([responder = std::move(responder)](int mode, const std::vector<uint8_t>& request) {
          return std::vector<EcuAnswer>{responder(mode, request)};
        })) {}

  explicit FakeEcu(Responders responders) : responder_(std::move(responders)) {
    forget_answer_times();  // each ECU of a test is met afresh
    for (int i = 0; i < 2; ++i) {
      int pair[2];
      socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair);
      saved_fd_[i] = can_cfg[i].socket_fd;
      can_cfg[i].socket_fd = pair[0];
      ecu_fd_[i] = pair[1];
    }
    stand_in_ = std::make_unique<virtual_exchange_clock::stand_in>(
        clock_, std::vector<int>{ecu_fd_[0], ecu_fd_[1]});
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeEcu() {
    stop_ = true;
    clock_.wake_all();
    thread_.join();
    stand_in_.reset();
    for (int i = 0; i < 2; ++i) {
      close(can_cfg[i].socket_fd);
      close(ecu_fd_[i]);
      can_cfg[i].socket_fd = saved_fd_[i];
    }
  }
  FakeEcu(const FakeEcu&) = delete;
  FakeEcu& operator=(const FakeEcu&) = delete;

  std::vector<SeenRequest> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  static constexpr uint8_t FILL = 0x55;

  void serve() {
    while (!stop_) {
      stand_in_->waiting();
      pollfd fds[2] = {{ecu_fd_[0], POLLIN, 0}, {ecu_fd_[1], POLLIN, 0}};
      if (poll(fds, 2, 20) <= 0) continue;
      stand_in_->busy();
      for (int i = 0; i < 2; ++i)
        if (fds[i].revents & POLLIN) take_request(i);
    }
  }

  bool read_frame(int index, can_frame* frame) {
    return read(ecu_fd_[index], frame, sizeof *frame) == static_cast<ssize_t>(sizeof *frame);
  }

  void take_request(int index) {
    can_frame frame{};
    if (!read_frame(index, &frame)) return;
    if ((frame.data[0] >> 4) == 3) return;  // a flow control that came unasked
    int mode = index == 0 ? ADDR_MODE_11BIT : ADDR_MODE_29BIT;
    std::vector<uint8_t> data(frame.data, frame.data + frame.can_dlc);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back({mode, data});
    }
    for (const EcuAnswer& answer : responder_(mode, data)) {
      if (answer.silent) continue;
      stand_in_->sleep_for(answer.delay);
      for (int i = 0; i < answer.pending; ++i) {
        EcuAnswer wait{{0x7F, data[1], 0x78}};
        wait.from = answer.from;
        send_answer(index, wait);
        stand_in_->sleep_for(std::chrono::milliseconds(50));
      }
      send_answer(index, answer);
    }
  }

  void send(int index, const uint8_t* data, int dlc, uint32_t from) {
    can_frame frame{};
    frame.can_id = index == 0 ? 0x7E8 : (0x18DAF110 | CAN_EFF_FLAG);
    if (from != 0) frame.can_id = index == 0 ? from : (from | CAN_EFF_FLAG);
    frame.can_dlc = static_cast<uint8_t>(dlc);
    memcpy(frame.data, data, static_cast<size_t>(dlc));
    (void)!write(ecu_fd_[index], &frame, sizeof frame);
  }

  void send_answer(int index, const EcuAnswer& answer) {
    const std::vector<uint8_t>& p = answer.payload;
    uint8_t data[8];
    const int fill = answer.fill >= 0 ? answer.fill : FILL;
    memset(data, fill, sizeof data);
    if (p.size() <= 7) {
      data[0] = static_cast<uint8_t>(p.size());
      memcpy(data + 1, p.data(), p.size());
      send(index, data, answer.single_frame_dlc, answer.from);
      return;
    }
    data[0] = static_cast<uint8_t>(0x10 | (p.size() >> 8));
    data[1] = static_cast<uint8_t>(p.size() & 0xFF);
    memcpy(data + 2, p.data(), 6);
    send(index, data, 8, answer.from);
    if (!wait_for_flow_control(index) || answer.broken) return;
    uint8_t sequence = 1;
    for (size_t at = 6; at < p.size(); at += 7, ++sequence) {
      memset(data, fill, sizeof data);
      data[0] = static_cast<uint8_t>(0x20 | (sequence & 0x0F));
      size_t n = std::min<size_t>(7, p.size() - at);
      memcpy(data + 1, p.data() + at, n);
      send(index, data, 8, answer.from);
    }
  }

  bool wait_for_flow_control(int index) {
    pollfd fd = {ecu_fd_[index], POLLIN, 0};
    if (poll(&fd, 1, 1000) <= 0) return false;
    can_frame frame{};
    if (!read_frame(index, &frame) || frame.data[0] != 0x30) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    flow_controls_ += 1;
    return true;
  }

  virtual_exchange_clock clock_;
  std::unique_ptr<virtual_exchange_clock::stand_in> stand_in_;
  Responders responder_;
  int saved_fd_[2] = {-1, -1};
  int ecu_fd_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  int flow_controls_ = 0;
  std::thread thread_;
};
