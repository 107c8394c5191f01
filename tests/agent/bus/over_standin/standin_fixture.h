// A stand-in bus "can0" served from a thread of the test, and a peer member
// that plays the ECUs.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "tools/vcan/vcan_hub.h"
#include "tools/vcan/vcan_member.h"

inline constexpr int PEER_WAIT_MS = 5000;  // bound on waiting for a frame that must come

class bus_thread {
 public:
  explicit bus_thread(vcan_fault fault = vcan_fault::none)
      : stop_fd_(eventfd(0, EFD_CLOEXEC)), hub_(vcan_hub_open("can0", fault)) {
    if (hub_ != nullptr) thread_ = std::thread([this] { vcan_hub_serve(hub_, stop_fd_); });
  }
  ~bus_thread() {
    uint64_t one = 1;
    if (write(stop_fd_, &one, sizeof one) < 0) perror("eventfd");
    if (thread_.joinable()) thread_.join();
    vcan_hub_close(hub_);
    close(stop_fd_);
  }
  bool serving() const { return hub_ != nullptr; }

 private:
  int stop_fd_;
  vcan_hub* hub_;
  std::thread thread_;
};

// Reads one frame within the bound; false when none came.
inline bool receive_within(int fd, int wait_ms, can_frame* frame) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return false;
  return recv(fd, frame, sizeof *frame, 0) == static_cast<ssize_t>(sizeof *frame);
}

inline int open_fd_count() {
  int count = 0;
  for (int fd = 0; fd < 4096; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) ++count;
  }
  return count;
}
