#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "agent/ground/status_publisher.h"
#include "agent/obd/ecu_info_file.h"
#include "agent/obd/pid_catalogue.h"
#include "agent/obd/supported_pid_probe.h"
#include "fake_ecu.h"

namespace {

std::vector<int> flags() {
  return std::vector<int>(g_pid_availability, g_pid_availability + num_pids);
}

// The status words the probe reported, as "CMD/ERROR/WORD".
std::vector<std::string> s_reported;
int record_status(int cmd, int error, const char* word) {
  s_reported.push_back(std::to_string(cmd) + "/" + std::to_string(error) + "/" + word);
  return 1;
}
int refuse_status(int, int, const char*) { return 0; }

TEST(SupportedPidProbe, FlagsFollowTheAnsweredPids) {
  const std::set<uint8_t> answered = {0x04, 0x05, 0x0C, 0x0D};
  FakeEcu ecu([&](int, const std::vector<uint8_t>& request) {
    if (request[2] == 0x0E) return silence();
    return answered.count(request[2]) ? EcuAnswer{{0x41, request[2], 0x10, 0x20}}
                                      : EcuAnswer{{0x7F, 0x01, 0x12}};
  });
  for (int& flag : g_pid_availability) flag = 1;
  // GOTPID cannot be published (the link is down): the probe itself still runs.
  set_status_publisher(refuse_status);
  EXPECT_EQ(get_supported_pid_list(1), 0);
  set_status_publisher(nullptr);
  std::vector<int> expected(num_pids, 0);
  for (int i : {0, 1, 4, 5}) expected[i] = 1;
  EXPECT_EQ(flags(), expected);
  for (int i = num_pids; i < PID_AVAILABILITY_SIZE; ++i) EXPECT_EQ(g_pid_availability[i], 0);
  // The refused "PIDs supported" request first: then every PID is asked for.
  std::vector<SeenRequest> seen = ecu.requests();
  ASSERT_EQ(seen.size(), static_cast<size_t>(num_pids) + 1);
  EXPECT_EQ(seen[0].data[2], 0x00);
  for (int i = 0; i < num_pids; ++i) EXPECT_EQ(seen[i + 1].data[2], pids[i].pid_number);
}

// An ECU announcing its PIDs in the "PIDs supported" answers is asked only
// for those; one it announces but does not answer stays unavailable.
TEST(SupportedPidProbe, AnnouncedPidsOnlyAreAsked) {
  // 01 00 announces 04, 05, 0C, 0D and the next bitmap; 01 20 announces 2F
  // and the next; 01 40 announces none.
  FakeEcu ecu([](int, const std::vector<uint8_t>& request) {
    switch (request[2]) {
      case 0x00: return EcuAnswer{{0x41, 0x00, 0x18, 0x18, 0x00, 0x01}};
      case 0x20: return EcuAnswer{{0x41, 0x20, 0x00, 0x02, 0x00, 0x01}};
      case 0x40: return EcuAnswer{{0x41, 0x40, 0x00, 0x00, 0x00, 0x00}};
      case 0x0D: return silence();
      default: return EcuAnswer{{0x41, request[2], 0x10, 0x20}};
    }
  });
  s_reported.clear();
  set_status_publisher(record_status);
  EXPECT_EQ(get_supported_pid_list(1), 1);
  set_status_publisher(nullptr);
  // One status word once the probe is done: GOTPID, as a status (CMD 0).
  EXPECT_EQ(s_reported, (std::vector<std::string>{"0/0/GOTPID"}));
  std::vector<int> expected(num_pids, 0);
  for (int i : {0, 1, 4, 11}) expected[i] = 1;  // ENGLD, COLTMP, ENGRPM, FLLVL
  EXPECT_EQ(flags(), expected);
  std::vector<uint8_t> asked;
  for (const SeenRequest& r : ecu.requests()) asked.push_back(r.data[2]);
  EXPECT_EQ(asked, (std::vector<uint8_t>{0x00, 0x20, 0x40, 0x04, 0x05, 0x0C, 0x0D, 0x2F}));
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
