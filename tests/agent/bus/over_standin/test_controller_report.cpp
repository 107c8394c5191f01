// What the stand-in's controller reports to the agent's sockets and through
// libsocketcan, as the kernel would: acknowledgement errors of a node alone
// on the bus, and the faults a wrong bit rate, wiring or termination causes.
#include <gtest/gtest.h>
#include <libsocketcan.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>

#include "../can_frames.h"
#include "agent/bus/can_interface.h"
#include "standin_fixture.h"

namespace {

constexpr int QUIET_MS = 200;  // a frame that must not come: the bus routes within a round

struct report {
  int state;
  can_berr_counter counters;
};

report controller() {
  report r{-1, {0xFFFF, 0xFFFF}};
  EXPECT_EQ(can_get_state("can0", &r.state), 0);
  EXPECT_EQ(can_get_berr_counter("can0", &r.counters), 0);
  return r;
}

bool send_request() {
  can_frame request = make_frame(0x7DF, {0x02, 0x01, 0x00});
  return write(can_cfg[0].socket_fd, &request, sizeof request) == sizeof request;
}

TEST(ControllerOverStandIn, FaultsAndAcknowledgementsAsTheKernelReportsThem) {
  const struct {
    const char* what;
    vcan_fault fault;
    bool peer;
    int frames;
    canid_t first_error;   // 0: no error frame
    bool error_each_time;  // every frame, or only the first
    bool carried;
    int state;
    uint16_t tx_errors;
  } cases[] = {
      {"alone on the bus", vcan_fault::none, false, 20, CAN_ERR_ACK, true, false,
       CAN_STATE_ERROR_PASSIVE, 128},
      {"alone, a few frames", vcan_fault::none, false, 12, CAN_ERR_ACK, true, false,
       CAN_STATE_ERROR_WARNING, 96},
      {"with a peer", vcan_fault::none, true, 3, 0, false, true, CAN_STATE_ERROR_ACTIVE, 0},
      {"bus-off", vcan_fault::bus_off, true, 3, CAN_ERR_BUSOFF, true, false, CAN_STATE_BUS_OFF, 255},
      {"error-passive", vcan_fault::error_passive, true, 3, CAN_ERR_CRTL, false, false,
       CAN_STATE_ERROR_PASSIVE, 136},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bus_thread bus(c.fault);
    ASSERT_TRUE(bus.serving());
    testing::internal::CaptureStderr();
    ASSERT_EQ(init_can_socket(), 1);
    testing::internal::GetCapturedStderr();
    int peer = c.peer ? vcan_attach("can0") : -1;
    if (c.peer) {
      ASSERT_GE(peer, 0);
    }
    can_frame frame;
    for (int i = 0; i < c.frames; ++i) {
      ASSERT_TRUE(send_request());
      bool errors_now = c.first_error != 0 && (i == 0 || c.error_each_time);
      if (errors_now) {
        ASSERT_TRUE(receive_within(can_cfg[0].socket_fd, PEER_WAIT_MS, &frame)) << i;
        EXPECT_EQ(frame.can_id, CAN_ERR_FLAG | c.first_error) << i;
        if (c.first_error == CAN_ERR_CRTL) {
          EXPECT_EQ(frame.data[1], CAN_ERR_CRTL_TX_PASSIVE);
        }
        // The other socket of the same controller hears it too.
        ASSERT_TRUE(receive_within(can_cfg[1].socket_fd, PEER_WAIT_MS, &frame)) << i;
        EXPECT_EQ(frame.can_id, CAN_ERR_FLAG | c.first_error) << i;
      }
      if (c.peer) {
        EXPECT_EQ(receive_within(peer, c.carried ? PEER_WAIT_MS : QUIET_MS, &frame), c.carried)
            << i;
      }
    }
    EXPECT_FALSE(receive_within(can_cfg[0].socket_fd, QUIET_MS, &frame)) << "no further report";
    report r = controller();
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.counters.txerr, c.tx_errors);
    EXPECT_EQ(r.counters.rxerr, 0);
    if (peer >= 0) close(peer);
    for (can_cfg_entry& entry : can_cfg) {
      close(entry.socket_fd);
      entry.socket_fd = -1;
    }
  }
}

// Without a bus there is no controller to ask.
TEST(ControllerOverStandIn, NoBusNoController) {
  int state = 0;
  can_berr_counter counters{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(can_get_state("can0", &state), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(can_get_berr_counter("can0", &counters), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot find device \"can0\"\nCannot find device \"can0\"\n");
}

}  // namespace
