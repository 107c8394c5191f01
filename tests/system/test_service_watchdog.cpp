// The agent under a service manager: readiness and watchdog keep-alives
// from the OBD thread's loop, on the socket the manager names.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "harness.h"

namespace {

// The manager's end: an abstract datagram socket (the scenario's own network
// namespace keeps it apart from every other scenario's).
class notify_socket {
 public:
  explicit notify_socket(const std::string& name) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    name.copy(addr.sun_path + 1, sizeof addr.sun_path - 2);
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), length) == 0;
  }
  ~notify_socket() {
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }
  // The next datagram, or "" when none arrives within the bound.
  std::string next(std::chrono::milliseconds bound = harness::DEFAULT_WAIT) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(bound.count())) != 1) return "";
    char text[256];
    ssize_t n = recv(fd_, text, sizeof text, 0);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : "";
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// No vehicle and no CAN: the loop keeps passing through its socket retries,
// and each quarter of the interval brings a keep-alive.
TEST(ServiceWatchdog, ReadyThenKeepalivesWhileTheObdLoopPasses) {
  harness::install_factory_config();
  harness::broker broker;
  ASSERT_TRUE(broker.start());
  notify_socket manager("obd-agent-notify");
  ASSERT_TRUE(manager.bound());
  harness::process agent("obd-agent", {harness::program("obd-agent")},
                         {"NOTIFY_SOCKET=@obd-agent-notify", "WATCHDOG_USEC=2000000"});
  ASSERT_TRUE(agent.start());

  EXPECT_EQ(manager.next(), "READY=1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.next(), "WATCHDOG=1") << i;
}

}  // namespace
