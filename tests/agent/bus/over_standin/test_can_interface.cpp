#include <gtest/gtest.h>
#include <linux/can/error.h>

#include <string>
#include <vector>

#include "../can_frames.h"
#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "standin_fixture.h"

namespace {

int init_quietly(std::string* err = nullptr) {
  testing::internal::CaptureStderr();
  int result = init_can_socket();
  std::string text = testing::internal::GetCapturedStderr();
  if (err) *err = text;
  return result;
}

// Frames that arrive on `fd` up to and including the `nth` with `last_id`.
std::vector<canid_t> ids_received_until(int fd, canid_t last_id, int nth = 1) {
  std::vector<canid_t> ids;
  can_frame frame;
  while (receive_within(fd, PEER_WAIT_MS, &frame)) {
    ids.push_back(frame.can_id);
    if (frame.can_id == last_id && --nth == 0) break;
  }
  return ids;
}

void send_all(int peer, const std::vector<canid_t>& ids) {
  for (canid_t id : ids) ASSERT_TRUE(vcan_send_frame(peer, make_frame(id, {0x02, 0x41, 0x00})));
}

TEST(CanInterfaceOverStandIn, BusAbsentBothLookUpsFail) {
  std::string err;
  EXPECT_EQ(init_quietly(&err), 0);
  EXPECT_EQ(err,
            "CAN interface index failed: No such device\n"
            "CAN interface index failed: No such device\n");
  EXPECT_EQ(can_cfg[0].socket_fd, -1);
  EXPECT_EQ(can_cfg[1].socket_fd, -1);
}

TEST(CanInterfaceOverStandIn, FiltersPassOnlyTheEcuResponseAddresses) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  ASSERT_EQ(init_quietly(), 1);
  int peer = vcan_attach("can0");
  ASSERT_GE(peer, 0);

  const canid_t EFF = CAN_EFF_FLAG;
  send_all(peer, {0x7E0, 0x7E8, 0x7F0, 0x7E9, 0x7EA, 0x7DF, 0x7EB, 0x7EC, 0x18DAF110 | EFF, 0x7ED, 0x7EE,
                  0x7E7, 0x18DAF111 | EFF, 0x18DA10F1 | EFF, 0x18DAF211 | EFF, 0x18DAF1FF | EFF, 0x7EF});
  EXPECT_EQ(ids_received_until(can_cfg[0].socket_fd, 0x7EF),
            (std::vector<canid_t>{0x7E8, 0x7E9, 0x7EA, 0x7EB, 0x7EC, 0x7ED, 0x7EE, 0x7EF}));
  // The 29-bit socket saw the whole sequence too: every ECU answering tester
  // 0xF1 (0x18DAF1xx) passed, nothing else.
  send_all(peer, {0x18DAF110 | EFF});
  EXPECT_EQ(ids_received_until(can_cfg[1].socket_fd, 0x18DAF110 | EFF, 2),
            (std::vector<canid_t>{0x18DAF110 | EFF, 0x18DAF111 | EFF, 0x18DAF1FF | EFF, 0x18DAF110 | EFF}));
  close(peer);
}

// Transmit time-outs, controller problems, missing acknowledgements, bus-off
// and restarts reach the sockets; arbitration and protocol frames do not.
TEST(CanInterfaceOverStandIn, ErrorFramesOfTheWatchedClassesArrive) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  ASSERT_EQ(init_quietly(), 1);
  int peer = vcan_attach("can0");
  ASSERT_GE(peer, 0);
  const canid_t ERR = CAN_ERR_FLAG;
  send_all(peer, {ERR | CAN_ERR_LOSTARB, ERR | CAN_ERR_BUSOFF, ERR | CAN_ERR_TX_TIMEOUT, ERR | CAN_ERR_PROT,
                  ERR | CAN_ERR_CRTL, ERR | CAN_ERR_ACK, ERR | CAN_ERR_RESTARTED, ERR | CAN_ERR_TRX, 0x7E8});
  EXPECT_EQ(ids_received_until(can_cfg[0].socket_fd, 0x7E8),
            (std::vector<canid_t>{ERR | CAN_ERR_BUSOFF, ERR | CAN_ERR_TX_TIMEOUT, ERR | CAN_ERR_CRTL,
                                  ERR | CAN_ERR_ACK, ERR | CAN_ERR_RESTARTED, 0x7E8}));
  close(peer);
}

TEST(CanInterfaceOverStandIn, AgentFramesReachPeersButNeverComeBack) {
  bus_thread bus;
  ASSERT_TRUE(bus.serving());
  ASSERT_EQ(init_quietly(), 1);
  int peer = vcan_attach("can0");
  ASSERT_GE(peer, 0);
  can_frame request = make_frame(0x7DF, {0x02, 0x01, 0x00, 0, 0, 0, 0, 0});
  ASSERT_EQ(write(can_cfg[0].socket_fd, &request, sizeof request), static_cast<ssize_t>(sizeof request));
  can_frame seen;
  ASSERT_TRUE(receive_within(peer, PEER_WAIT_MS, &seen));
  EXPECT_EQ(seen.can_id, 0x7DFu);
  EXPECT_EQ(write(can_cfg[0].socket_fd, &request, 10), -1) << "only whole frames";
  EXPECT_EQ(errno, EINVAL);
  close(peer);
}

TEST(CanInterfaceOverStandIn, NoDescriptorAccumulatesOverRetriesAndReloads) {
  init_quietly();  // closes what an earlier test in this process left open
  int before = open_fd_count();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(init_quietly(), 0);
  {
    bus_thread bus;
    ASSERT_TRUE(bus.serving());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(init_quietly(), 1);
    ASSERT_EQ(init_quietly(), 1);
  }
  EXPECT_EQ(open_fd_count(), before + 2) << "only the last pair stays open";
  for (int i = 0; i < 5; ++i) init_quietly();  // the bus is gone: the last pair closes too
  EXPECT_EQ(open_fd_count(), before);
}

TEST(CanInterfaceOverStandIn, BusThatGoesAwayEndsTheExchangeAndComesBack) {
  {
    bus_thread bus;
    ASSERT_TRUE(bus.serving());
    ASSERT_EQ(init_quietly(), 1);
  }
  uint8_t request[8] = {0x02, 0x01, 0x00, 0, 0, 0, 0, 0};
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  exchange_result result = send_obd2_request(1, request, 8, reply, &reply_len, REQ_KIND_DTC_READ);
  std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, exchange_result::no_answer);
  EXPECT_TRUE(err == "CAN write failed: Network is down\n" || err == "CAN read failed: Network is down\n")
      << err;

  bus_thread again;
  ASSERT_TRUE(again.serving());
  EXPECT_EQ(init_quietly(), 1);
}

}  // namespace
