// Frame builders and a scripted ECU end for the exchange tests.
#pragma once

#include <linux/can.h>
#include <linux/can/error.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#include "../virtual_exchange_clock.h"

inline can_frame make_frame(canid_t id, std::initializer_list<uint8_t> data) {
  can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = id;
  frame.can_dlc = static_cast<uint8_t>(data.size());
  size_t i = 0;
  for (uint8_t byte : data) {
    if (i < sizeof frame.data) frame.data[i] = byte;
    ++i;
  }
  return frame;
}

inline can_frame make_frame(canid_t id, const std::vector<uint8_t>& data) {
  can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = id;
  frame.can_dlc = static_cast<uint8_t>(data.size());
  memcpy(frame.data, data.data(), std::min(data.size(), sizeof frame.data));
  return frame;
}

// A multi-frame message as an ECU sends it: first frame, then consecutive
// frames numbered from 1, the last one padded with `fill`.
inline std::vector<can_frame> segment_message(canid_t id, const std::vector<uint8_t>& payload,
                                              uint8_t fill = 0xAA) {
  std::vector<can_frame> frames;
  size_t length = payload.size();
  std::vector<uint8_t> first = {static_cast<uint8_t>(0x10 | ((length >> 8) & 0x0F)),
                                static_cast<uint8_t>(length & 0xFF)};
  size_t offset = 0;
  while (first.size() < 8 && offset < length) first.push_back(payload[offset++]);
  frames.push_back(make_frame(id, first));
  for (int sequence = 1; offset < length; ++sequence) {
    std::vector<uint8_t> next = {static_cast<uint8_t>(0x20 | (sequence & 0x0F))};
    while (next.size() < 8 && offset < length) next.push_back(payload[offset++]);
    while (next.size() < 8) next.push_back(fill);
    frames.push_back(make_frame(id, next));
  }
  return frames;
}

struct scripted_frame {
  int delay_ms;  // pause before this frame, as a late ECU would take
  can_frame frame;
};

// Writes its frames to the ECU end of a descriptor pair from its own thread,
// so messages larger than the socket buffer flow while the exchange reads.
// It answers: the script starts once the request has arrived (it is left
// there for the test to read), since the exchange drops whatever was waiting
// before its request. With a virtual clock installed, the delays are on it.
class scripted_ecu {
 public:
  scripted_ecu(int fd, std::vector<scripted_frame> script)
      : clock_(virtual_exchange_clock::current()),
        stand_in_(clock_ ? std::make_unique<virtual_exchange_clock::stand_in>(*clock_, std::vector<int>{})
                         : nullptr),
        thread_([this, fd, script = std::move(script)] {
          struct pollfd request = {fd, POLLIN, 0};
          poll(&request, 1, 2000);
          for (const scripted_frame& step : script) {
            pause(std::chrono::milliseconds(step.delay_ms));
            if (send(fd, &step.frame, sizeof step.frame, MSG_NOSIGNAL) < 0) break;
          }
          stand_in_.reset();
        }) {}
  ~scripted_ecu() {
    if (clock_ != nullptr) clock_->wake_all();
    thread_.join();
  }

 private:
  void pause(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) return;
    if (stand_in_ != nullptr)
      stand_in_->sleep_for(delay);
    else
      std::this_thread::sleep_for(delay);
  }

  virtual_exchange_clock* clock_;
  std::unique_ptr<virtual_exchange_clock::stand_in> stand_in_;
  std::thread thread_;
};

inline std::vector<scripted_frame> at_once(const std::vector<can_frame>& frames) {
  std::vector<scripted_frame> script;
  for (const can_frame& frame : frames) script.push_back({0, frame});
  return script;
}
