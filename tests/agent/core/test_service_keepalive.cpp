// The watchdog keep-alive: sent from the OBD loop's passes only, paced by
// the service manager's interval, nothing at all outside a manager.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "agent/core/service_keepalive.h"

namespace {

int64_t g_now_usec = 0;
uint64_t g_watchdog_usec = 0;  // 0: the manager asked for no watchdog
int g_notify_result = 1;
std::vector<std::string> g_sent;

int64_t fake_now() { return g_now_usec; }
int fake_notify(const char* state) {
  g_sent.emplace_back(state);
  return g_notify_result;
}
int fake_watchdog(uint64_t* usec) {
  *usec = g_watchdog_usec;
  return g_watchdog_usec > 0 ? 1 : 0;
}

constexpr keepalive_hooks FAKE_HOOKS = {fake_now, fake_notify, fake_watchdog};
constexpr int64_t SECOND = 1000000;

class Keepalive : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now_usec = 1000 * SECOND;
    g_watchdog_usec = 120 * SECOND;
    g_notify_result = 1;
    g_sent.clear();
    keepalive_use_hooks(&FAKE_HOOKS);
  }
  void TearDown() override { keepalive_use_hooks(nullptr); }

  // One OBD loop pass that took `pass_usec`.
  void pass(int64_t pass_usec) {
    g_now_usec += pass_usec;
    obd_loop_keepalive();
  }
  int keepalives() {
    int n = 0;
    for (const std::string& s : g_sent) n += s == "WATCHDOG=1";
    return n;
  }
};

TEST_F(Keepalive, FirstPassReportsReadyAndAKeepalive) {
  pass(0);
  EXPECT_EQ(g_sent, (std::vector<std::string>{"READY=1", "WATCHDOG=1"}));
  pass(0);
  EXPECT_EQ(g_sent.size(), 2u) << "READY=1 once only, no second keep-alive at once";
}

TEST_F(Keepalive, OneKeepalivePerQuarterIntervalOfPasses) {
  pass(0);
  struct step {
    int64_t pass_usec;
    int keepalives_after;
  };
  // Interval 120 s: a keep-alive at the first pass 30 s or more after the last.
  const step steps[] = {
      {SECOND, 1},      {28 * SECOND, 1}, {SECOND - 1, 1}, {1, 2},          // 30 s after the first
      {10 * SECOND, 2}, {19 * SECOND, 2}, {SECOND, 3},                      // 30 s after the second
      {50 * SECOND, 4},                                                     // a long pass
      {SECOND, 4},
  };
  int i = 0;
  for (const step& s : steps) {
    SCOPED_TRACE(i++);
    pass(s.pass_usec);
    EXPECT_EQ(keepalives(), s.keepalives_after);
  }
}

TEST_F(Keepalive, HeldLoopSendsNothingWhateverTheTime) {
  pass(0);
  size_t before = g_sent.size();
  g_now_usec += 600 * SECOND;  // the loop is held: no pass, however long
  EXPECT_EQ(g_sent.size(), before);
  pass(0);  // once it passes again, the keep-alive follows at once
  EXPECT_EQ(keepalives(), 2);
}

TEST_F(Keepalive, WithoutWatchdogOnlyReadiness) {
  g_watchdog_usec = 0;
  for (int i = 0; i < 100; ++i) pass(10 * SECOND);
  EXPECT_EQ(g_sent, std::vector<std::string>{"READY=1"});
}

TEST_F(Keepalive, FailingNotificationIsNotFatalAndRetriedAtTheNextDueTime) {
  g_notify_result = -1;
  pass(0);
  pass(30 * SECOND);
  EXPECT_EQ(keepalives(), 2);
}

// The real notification path: libsystemd's datagrams on the socket that the
// manager names in NOTIFY_SOCKET, the interval from WATCHDOG_USEC.
TEST_F(Keepalive, LibsystemdSendsToTheManagersSocket) {
  char dir[] = "/tmp/keepalive-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/notify";
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  setenv("NOTIFY_SOCKET", path.c_str(), 1);
  setenv("WATCHDOG_USEC", "120000000", 1);
  setenv("WATCHDOG_PID", std::to_string(getpid()).c_str(), 1);

  keepalive_use_hooks(nullptr);
  obd_loop_keepalive();
  std::vector<std::string> received;
  char datagram[256];
  for (int i = 0; i < 2; ++i) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) break;
    ssize_t n = recv(fd, datagram, sizeof datagram, 0);
    if (n > 0) received.emplace_back(datagram, static_cast<size_t>(n));
  }
  EXPECT_EQ(received, (std::vector<std::string>{"READY=1", "WATCHDOG=1"}));

  unsetenv("NOTIFY_SOCKET");
  unsetenv("WATCHDOG_USEC");
  unsetenv("WATCHDOG_PID");
  close(fd);
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
