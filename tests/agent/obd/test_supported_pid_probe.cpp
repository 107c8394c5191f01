#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "agent/bus/isotp_exchange.h"
#include "agent/ground/status_publisher.h"
#include "agent/obd/live_batch.h"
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

// Data bytes of the PIDs the ECUs below have, as long as J1979 makes them.
const std::map<uint8_t, std::vector<uint8_t>> HAS = {
    {0x04, {0x33}}, {0x05, {0x7B}}, {0x0C, {0x1A, 0xF8}}, {0x0D, {0x28}}, {0x0F, {0x41}}, {0x10, {0x01, 0x2C}},
    {0x11, {0x33}}, {0x2F, {0x99}}, {0x46, {0x3C}}};

std::vector<uint8_t> pids_of(const std::vector<uint8_t>& request) {
  return std::vector<uint8_t>(request.begin() + 2, request.begin() + 2 + std::min(request[0] - 1, 6));
}

// An ECU whose bitmaps announce `announced` (01 00, 20, 40, 60), answering
// each PID it has of a request and staying silent when it has none.
EcuAnswer truthful(const std::vector<uint8_t>& request, const std::set<uint8_t>& announced) {
  std::vector<uint8_t> payload = {0x41};
  for (uint8_t pid : pids_of(request)) {
    if (pid % 0x20 == 0) {
      uint32_t bits = 0;
      for (uint8_t a : announced) {
        if (a > pid && a <= pid + 0x20) bits |= 1u << (0x20 - (a - pid));
        if (a > pid + 0x20) bits |= 1u;
      }
      payload.insert(payload.end(), {pid, static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                                     static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)});
    } else if (HAS.count(pid)) {
      payload.push_back(pid);
      payload.insert(payload.end(), HAS.at(pid).begin(), HAS.at(pid).end());
    }
  }
  return payload.size() == 1 ? silence() : EcuAnswer{payload};
}

std::set<uint8_t> has_all() {
  std::set<uint8_t> pids;
  for (const auto& [pid, bytes] : HAS) pids.insert(pid);
  return pids;
}

std::vector<int> expected_flags(const std::set<uint8_t>& available) {
  std::vector<int> expected(num_pids, 0);
  for (int i = 0; i < num_pids; ++i) expected[i] = available.count(pids[i].pid_number) ? 1 : 0;
  return expected;
}

std::vector<std::vector<uint8_t>> requests_of(FakeEcu& ecu) {
  std::vector<std::vector<uint8_t>> out;
  for (const SeenRequest& r : ecu.requests()) out.push_back(pids_of(r.data));
  return out;
}

using V = std::vector<std::vector<uint8_t>>;

class SupportedPidProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_live_batching();
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    testing::internal::GetCapturedStdout();
    reset_live_batching();
  }
};

// The announced PIDs, six a request: nine take two requests after the bitmaps.
TEST_F(SupportedPidProbe, AnnouncedPidsAreAskedSixARequest) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return truthful(r, has_all()); });
  s_reported.clear();
  set_status_publisher(record_status);
  EXPECT_EQ(get_supported_pid_list(1), 1);
  set_status_publisher(nullptr);
  EXPECT_EQ(s_reported, (std::vector<std::string>{"0/0/GOTPID"}));
  EXPECT_EQ(flags(), expected_flags(has_all()));
  for (int i = num_pids; i < PID_AVAILABILITY_SIZE; ++i) EXPECT_EQ(g_pid_availability[i], 0);
  // Catalogue order: 04 05 0C 0D 0F 10 11 2F 46.
  EXPECT_EQ(requests_of(ecu), (V{{0x00}, {0x20}, {0x40}, {0x04, 0x05, 0x0C, 0x0D, 0x0F, 0x10}, {0x11, 0x2F, 0x46}}));
  // What the probe found is what the live passes ask.
  EXPECT_FALSE(probed_unsupported(1, 0x0C));
  EXPECT_TRUE(probed_unsupported(1, 0x0A));
}

// Each kind of ECU that will not share a request is probed as the live pass
// reads it; the flags come out the same.
struct sharing_case {
  const char* name;
  std::function<EcuAnswer(const std::vector<uint8_t>&)> ecu;
  std::set<uint8_t> available;
  V requests;  // after the bitmaps
};

void PrintTo(const sharing_case& c, std::ostream* os) { *os << c.name; }

std::vector<sharing_case> sharing_cases() {
  const std::set<uint8_t> four = {0x04, 0x05, 0x0C, 0x0D};
  // Announces 0E, which it then refuses; refuses every request that holds it.
  const std::set<uint8_t> with_0e = {0x04, 0x05, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
  return {
      {"RefusingSharedRequests",
       [four](const std::vector<uint8_t>& r) {
         return r[0] > 2 ? EcuAnswer{{0x7F, 0x01, 0x12}} : truthful(r, four);
       },
       four, V{{0x04, 0x05, 0x0C, 0x0D}, {0x04}, {0x05}, {0x0C}, {0x0D}}},
      {"RefusingARequestHoldingAPidItLacks",
       [with_0e](const std::vector<uint8_t>& r) {
         for (uint8_t pid : pids_of(r))
           if (pid == 0x0E) return EcuAnswer{{0x7F, 0x01, 0x12}};
         return truthful(r, with_0e);
       },
       {0x04, 0x05, 0x0C, 0x0D, 0x0F, 0x10, 0x11},
       V{{0x04, 0x05, 0x0C, 0x0D, 0x0E, 0x0F}, {0x04}, {0x05}, {0x0C}, {0x0D}, {0x0E}, {0x0F}, {0x10, 0x11}}},
      {"SplittingNoSharedAnswer",
       [four](const std::vector<uint8_t>& r) {
         return r[0] > 2 ? EcuAnswer{{0x41, r[2], 0x01, 0x02, 0x03, 0x04, 0x05}} : truthful(r, four);
       },
       four, V{{0x04, 0x05, 0x0C, 0x0D}, {0x04}, {0x05}, {0x0C}, {0x0D}}},
  };
}

class ProbeSharing : public SupportedPidProbe, public ::testing::WithParamInterface<sharing_case> {};

TEST_P(ProbeSharing, FallsBackAsTheLivePassDoes) {
  const sharing_case& c = GetParam();
  FakeEcu ecu([&](int, const std::vector<uint8_t>& r) { return c.ecu(r); });
  get_supported_pid_list(1);
  EXPECT_EQ(flags(), expected_flags(c.available));
  V seen = requests_of(ecu);
  while (!seen.empty() && seen.front().size() == 1 && seen.front()[0] % 0x20 == 0) seen.erase(seen.begin());
  EXPECT_EQ(seen, c.requests);
}

INSTANTIATE_TEST_SUITE_P(Probe, ProbeSharing, ::testing::ValuesIn(sharing_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a "PIDs supported" answer every catalogue PID is asked; the
// link being down for GOTPID does not stop the probe.
TEST_F(SupportedPidProbe, EveryPidAskedWithoutBitmaps) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) {
    return r[2] == 0x00 ? EcuAnswer{{0x7F, 0x01, 0x12}} : truthful(r, {});
  });
  for (int& flag : g_pid_availability) flag = 1;
  set_status_publisher(refuse_status);
  EXPECT_EQ(get_supported_pid_list(1), 0);
  set_status_publisher(nullptr);
  EXPECT_EQ(flags(), expected_flags(has_all()));
  std::set<uint8_t> asked;
  for (const std::vector<uint8_t>& r : requests_of(ecu)) asked.insert(r.begin(), r.end());
  for (int i = 0; i < num_pids; ++i) EXPECT_TRUE(asked.count(pids[i].pid_number)) << i;
}

// An ECU answering every request 150 ms late, met by detection first (as
// the agent does): its PIDs are found.
TEST_F(SupportedPidProbe, SlowEcuFoundOnceDetected) {
  FakeEcu ecu([](int mode, const std::vector<uint8_t>& r) {
    EcuAnswer a = mode == 1 ? truthful(r, has_all()) : silence();
    a.delay = std::chrono::milliseconds(150);
    return a;
  });
  static ecu_answer answers[MAX_ANSWERING_ECUS];
  int count = 0;
  const uint8_t request[8] = {0x02, 0x01, 0x00, 0, 0, 0, 0, 0};
  ASSERT_EQ(detect_ecus(request, 8, answers, MAX_ANSWERING_ECUS, &count), detection_result::on_11bit);
  get_supported_pid_list(1);
  EXPECT_EQ(flags(), expected_flags(has_all()));
}

}  // namespace
