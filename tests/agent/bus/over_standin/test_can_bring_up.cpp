// The bring-up through libsocketcan, answered by the CAN stand-in as the
// kernel answers it: no such device without a bus, a bit rate the controller
// cannot time refused, bit rate and restart time only while down.
#include <gtest/gtest.h>
#include <libsocketcan.h>
#include <linux/can.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "agent/bus/can_interface.h"
#include "agent/bus/can_link_watch.h"
#include "standin_fixture.h"

namespace {

int set_up_quietly(long long bitrate, std::string* err) {
  testing::internal::CaptureStderr();
  int result = can_setup("can0", bitrate);
  *err = testing::internal::GetCapturedStderr();
  return result;
}

int init_quietly() {
  testing::internal::CaptureStderr();
  int result = init_can_socket();
  testing::internal::GetCapturedStderr();
  return result;
}

TEST(CanBringUpOverStandIn, NoBusNoSuchDevice) {
  std::string err;
  EXPECT_EQ(set_up_quietly(500000, &err), 0);
  EXPECT_EQ(err,
            "Cannot find device \"can0\"\n"
            "CAN interface stop failed (can0): No such device\n");
}

TEST(CanBringUpOverStandIn, AcceptedBitRateLeavesTheLinkUp) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  std::string err;
  EXPECT_EQ(set_up_quietly(500000, &err), 1);
  EXPECT_EQ(err, "");
  ASSERT_EQ(init_quietly(), 1);
  EXPECT_EQ(can_link_fault("can0"), nullptr);
}

// The refused rate leaves can0 down, as the kernel does: the link reads
// down and nothing can be sent until a bring-up at a rate it takes.
TEST(CanBringUpOverStandIn, RefusedBitRateLeavesTheLinkDownUntilTheNextBringUp) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  std::string err;
  EXPECT_EQ(set_up_quietly(1000, &err), 0);
  EXPECT_EQ(err,
            "RTNETLINK answers: Numerical argument out of domain\n"
            "CAN interface bit rate failed (can0): Numerical argument out of domain\n");
  ASSERT_EQ(init_quietly(), 1);
  EXPECT_STREQ(can_link_fault("can0"), "interface down");
  can_frame frame{};
  frame.can_id = 0x7DF;
  frame.can_dlc = 8;
  errno = 0;
  EXPECT_EQ(write(can_cfg[0].socket_fd, &frame, sizeof frame), -1);
  EXPECT_EQ(errno, ENETDOWN);

  EXPECT_EQ(set_up_quietly(250000, &err), 1) << err;
  EXPECT_EQ(can_link_fault("can0"), nullptr);
  EXPECT_EQ(write(can_cfg[0].socket_fd, &frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
}

// What the kernel refuses to an interface that is up.
TEST(CanBringUpOverStandIn, TimingChangesOnlyWhileDown) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  std::string err;
  ASSERT_EQ(set_up_quietly(500000, &err), 1) << err;
  testing::internal::CaptureStderr();
  errno = 0;
  EXPECT_EQ(can_set_bitrate("can0", 250000), -1);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(can_set_restart_ms("can0", 100), -1);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RTNETLINK answers: Device or resource busy\n"
            "RTNETLINK answers: Device or resource busy\n");
}

}  // namespace
