#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "agent/bus/can_interface.h"

namespace {

// Each netlink call the bring-up makes, in order, as "step name [value]";
// the call at index g_failing_call fails with g_failing_errno.
std::vector<std::string> g_calls;
size_t g_failing_call = SIZE_MAX;
int g_failing_errno = 0;

int record(std::string call) {
  g_calls.push_back(std::move(call));
  if (g_calls.size() - 1 != g_failing_call) return 0;
  errno = g_failing_errno;
  return -1;
}
int fake_stop(const char* ifname) { return record(std::string("stop ") + ifname); }
int fake_set_bitrate(const char* ifname, uint32_t bitrate) {
  return record(std::string("bitrate ") + ifname + " " + std::to_string(bitrate));
}
int fake_set_restart_ms(const char* ifname, uint32_t restart_ms) {
  return record(std::string("restart-ms ") + ifname + " " + std::to_string(restart_ms));
}
int fake_start(const char* ifname) { return record(std::string("start ") + ifname); }

class CanSetup : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_can_link_calls;
    g_can_link_calls = {fake_stop, fake_set_bitrate, fake_set_restart_ms, fake_start,
                        saved_.get_state, saved_.get_berr_counter};
    g_calls.clear();
    g_failing_call = SIZE_MAX;
  }
  void TearDown() override { g_can_link_calls = saved_; }

  can_link_calls saved_{};
};

// Down first: the kernel takes a bit rate and a restart time only from an
// interface that is down.
TEST_F(CanSetup, DownBitRateRestartTimeUpInOrder) {
  for (long long bitrate : {250000LL, 1000000LL, 4294967295LL}) {
    SCOPED_TRACE(bitrate);
    g_calls.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(can_setup("can0", bitrate), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stop can0", "bitrate can0 " + std::to_string(bitrate),
                                                 "restart-ms can0 100", "start can0"}));
  }
}

// The first failing call fails the bring-up and the ones after it are not
// made: after a refused bit rate, bringing the interface up would run it at
// its old rate.
TEST_F(CanSetup, FirstFailingCallEndsTheBringUp) {
  const struct {
    const char* what;
    size_t failing_call;
    int error;
    const char* message;
  } cases[] = {
      {"no such interface", 0, ENODEV, "CAN interface stop failed (can0): No such device\n"},
      {"no CAP_NET_ADMIN", 0, EPERM, "CAN interface stop failed (can0): Operation not permitted\n"},
      {"bit rate the controller cannot time", 1, EDOM,
       "CAN interface bit rate failed (can0): Numerical argument out of domain\n"},
      {"interface up again meanwhile", 2, EBUSY,
       "CAN interface restart time failed (can0): Device or resource busy\n"},
      {"start refused", 3, EINVAL, "CAN interface start failed (can0): Invalid argument\n"},
      {"no error number given", 3, 0, "CAN interface start failed (can0): no reason given\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    g_failing_call = c.failing_call;
    g_failing_errno = c.error;
    testing::internal::CaptureStderr();
    EXPECT_EQ(can_setup("can0", 500000), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(g_calls.size(), c.failing_call + 1);
  }
}

// What netlink cannot carry is refused before the interface is touched.
TEST_F(CanSetup, BitRateOutsideWhatNetlinkCarriesChangesNothing) {
  for (long long bitrate : {0LL, -1LL, -500000LL, 4294967296LL}) {
    SCOPED_TRACE(bitrate);
    testing::internal::CaptureStderr();
    EXPECT_EQ(can_setup("can0", bitrate), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CAN bit rate " + std::to_string(bitrate) + " out of range, can0 left as it is\n");
    EXPECT_TRUE(g_calls.empty());
  }
}

TEST(CanCfg, FixedIdentifiersAndFilters) {
  EXPECT_EQ(can_cfg[0].request_id, 0x7DFu);
  EXPECT_EQ(can_cfg[0].filter_id, 0x7E8u);
  EXPECT_EQ(can_cfg[0].filter_mask, 0x7F8u);
  EXPECT_EQ(can_cfg[1].request_id, 0x18DB33F1u);
  EXPECT_EQ(can_cfg[1].filter_id, 0x18DAF100u);  // every 0x18DAF1xx
  EXPECT_EQ(can_cfg[1].filter_mask, 0x1FFFFF00u);
}

}  // namespace
