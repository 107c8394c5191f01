#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <vector>

#include "agent/messaging/publish_hold.h"
#include "agent/obd/ecu_info_file.h"
#include "agent/obd/pid_catalogue.h"
#include "agent/obd/supported_pid_probe.h"
#include "fake_ecu.h"

namespace {

std::vector<int> flags() {
  return std::vector<int>(g_pid_availability, g_pid_availability + num_pids);
}

TEST(SupportedPidProbe, FlagsFollowTheAnsweredPids) {
  const std::set<uint8_t> answered = {0x04, 0x05, 0x0C, 0x0D};
  FakeEcu ecu([&](int, const std::vector<uint8_t>& request) {
    if (request[2] == 0x0E) return silence();
    return answered.count(request[2]) ? EcuAnswer{{0x41, request[2], 0x10, 0x20}}
                                      : EcuAnswer{{0x7F, 0x01, 0x12}};
  });
  for (int& flag : g_pid_availability) flag = 1;
  // GOTPID cannot be published while the link is down (after its first
  // connection, so nothing is held): the probe itself still runs.
  release_held_publishes([](int, const char*) { return 1; });
  EXPECT_EQ(get_supported_pid_list(1), 0);
  std::vector<int> expected(num_pids, 0);
  for (int i : {0, 1, 4, 5}) expected[i] = 1;
  EXPECT_EQ(flags(), expected);
  for (int i = num_pids; i < PID_AVAILABILITY_SIZE; ++i) EXPECT_EQ(g_pid_availability[i], 0);
  std::vector<SeenRequest> seen = ecu.requests();
  ASSERT_EQ(seen.size(), static_cast<size_t>(num_pids));
  for (int i = 0; i < num_pids; ++i) EXPECT_EQ(seen[i].data[2], pids[i].pid_number);
}

TEST(SupportedPidProbe, LateAnswerDoesNotCountForItsPid) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& request) {
    EcuAnswer answer{{0x41, request[2], 0x00}};
    if (request[2] == 0x04) answer.delay = std::chrono::milliseconds(150);
    return request[2] == 0x04 ? answer : EcuAnswer{{0x7F, 0x01, 0x12}};
  });
  get_supported_pid_list(1);
  EXPECT_EQ(g_pid_availability[0], 0);
}

}  // namespace
