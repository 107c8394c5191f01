#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "agent/bus/can_interface.h"
#include "agent/bus/can_link_watch.h"
#include "standin_fixture.h"

namespace {

int init_quietly() {
  testing::internal::CaptureStderr();
  int result = init_can_socket();
  testing::internal::GetCapturedStderr();
  return result;
}

std::string fault_text() {
  const char* fault = can_link_fault("can0");
  return fault ? fault : "";
}

TEST(CanLinkWatch, BoundSocketsOnAServedBusAreUsable) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  ASSERT_EQ(init_quietly(), 1);
  EXPECT_EQ(fault_text(), "");
}

// A bus that went away leaves sockets that no new bus ever reaches.
TEST(CanLinkWatch, SocketsOfABusThatWentAwayAreLost) {
  auto bus = std::make_unique<bus_thread>();
  ASSERT_TRUE(bus->serving());
  ASSERT_EQ(init_quietly(), 1);
  bus.reset();
  EXPECT_EQ(fault_text(), "bus hung up");
  bus_thread again;
  ASSERT_TRUE(again.serving());
  EXPECT_EQ(fault_text(), "bus hung up");
  ASSERT_EQ(init_quietly(), 1);
  EXPECT_EQ(fault_text(), "");
}

TEST(CanLinkWatch, NoSocketsAreNoLink) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  init_quietly();
  for (can_cfg_entry& entry : can_cfg) {
    close(entry.socket_fd);
    entry.socket_fd = -1;
  }
  EXPECT_EQ(fault_text(), "socket closed");
}

TEST(CanLinkWatch, ADifferentInterfaceIndexIsARecreatedInterface) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  ASSERT_EQ(init_quietly(), 1);
  int bound = g_can_bound_ifindex;
  g_can_bound_ifindex = bound + 1;
  EXPECT_EQ(fault_text(), "interface re-created");
  g_can_bound_ifindex = bound;
}

}  // namespace
