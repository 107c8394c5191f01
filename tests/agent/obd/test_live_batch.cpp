// Live passes with several PIDs a request, against an ECU on the agent's sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "agent/ground/config.h"
#include "agent/obd/live_batch.h"
#include "agent/obd/live_data.h"
#include "fake_ecu.h"

namespace {

// Data bytes of each PID the ECU has.
const std::map<uint8_t, std::vector<uint8_t>> VALUES = {
    {0x0C, {0x1A, 0xF8}}, {0x0D, {0x28}}, {0x05, {0x7B}}, {0x04, {0x80}}, {0x10, {0x01, 0x2C}},
    {0x11, {0x33}},       {0x2F, {0x99}}, {0x46, {0x3C}}, {0x06, {0x80, 0x90}}, {0x0A, {0x20}},
    {0x0B, {0x21}},       {0x0E, {0x90}}, {0x0F, {0x41}}};

void configure_sensors(std::initializer_list<const char*> names) {
  g_live_sensor_count = 0;
  for (const char* name : names) snprintf(g_live_sensor_names[g_live_sensor_count++], CONFIG_NAME_SIZE, "%s", name);
  get_pid_list();
}

std::vector<uint8_t> asked(const std::vector<uint8_t>& request) {
  const int n = request[0] - 1;
  return std::vector<uint8_t>(request.begin() + 2, request.begin() + 2 + std::min(n, 6));
}

// Answers every PID it has of the request, at most `most` of them.
EcuAnswer answer_of(const std::vector<uint8_t>& request, const std::set<uint8_t>& has, size_t most = 6) {
  std::vector<uint8_t> payload = {0x41};
  size_t given = 0;
  for (uint8_t pid : asked(request)) {
    if (!has.count(pid) || given == most) continue;
    payload.push_back(pid);
    payload.insert(payload.end(), VALUES.at(pid).begin(), VALUES.at(pid).end());
    ++given;
  }
  return payload.size() == 1 ? silence() : EcuAnswer{payload};
}

std::set<uint8_t> all_pids() {
  std::set<uint8_t> pids;
  for (const auto& [pid, bytes] : VALUES) pids.insert(pid);
  return pids;
}

std::vector<std::vector<uint8_t>> pids_asked(FakeEcu& ecu) {
  std::vector<std::vector<uint8_t>> out;
  for (const SeenRequest& r : ecu.requests()) out.push_back(asked(r.data));
  return out;
}

struct Pass {
  std::vector<float> values = std::vector<float>(MAX_LIVE_SENSORS);
  bool answered[MAX_LIVE_SENSORS] = {};
};

Pass run_pass() {
  Pass p;
  read_live_batched(1, p.values.data(), p.answered);
  return p;
}

class LiveBatch : public ::testing::Test {
 protected:
  void SetUp() override { reset_live_batching(); }
  void TearDown() override { reset_live_batching(); }  // nothing learnt here reaches other suites
};

using V = std::vector<std::vector<uint8_t>>;

TEST_F(LiveBatch, EcuAnsweringAllSixTakesOneRequest) {
  configure_sensors({"ENGRPM", "SPD", "COLTMP", "ENGLD", "MSFLRT", "THRTPS"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_of(r, all_pids()); });
  Pass p = run_pass();
  EXPECT_EQ(pids_asked(ecu), (V{{0x0C, 0x0D, 0x05, 0x04, 0x10, 0x11}}));
  EXPECT_EQ(ecu.requests().at(0).data[0], 7);  // length byte: service and six PIDs
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(p.answered[i]) << i;
  EXPECT_FLOAT_EQ(p.values[0], 1726.0f);
  EXPECT_FLOAT_EQ(p.values[1], 40.0f);
  EXPECT_FLOAT_EQ(p.values[2], 83.0f);
  EXPECT_FLOAT_EQ(p.values[4], 3.0f);
}

TEST_F(LiveBatch, PidsTheEcuLacksAreAskedAloneOnceThenNoMore) {
  configure_sensors({"ENGRPM", "SPD", "COLTMP", "FULPRS", "INTPRS", "TMADV"});  // has the first three
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_of(r, {0x0C, 0x0D, 0x05}); });
  Pass first = run_pass();
  EXPECT_EQ(pids_asked(ecu), (V{{0x0C, 0x0D, 0x05, 0x0A, 0x0B, 0x0E}, {0x0A}, {0x0B}, {0x0E}}));
  EXPECT_TRUE(first.answered[0] && first.answered[1] && first.answered[2]);
  EXPECT_FALSE(first.answered[3] || first.answered[4] || first.answered[5]);
  Pass second = run_pass();
  const V all = pids_asked(ecu);
  EXPECT_EQ(V(all.begin() + 4, all.end()), (V{{0x0C, 0x0D, 0x05}}));
  EXPECT_FLOAT_EQ(second.values[0], 1726.0f);
  EXPECT_FALSE(second.answered[5]);
}

// An ECU that refuses (NRC 0x12) a request holding a PID it lacks, as some
// do instead of answering the others: the lacking PIDs leave the shared
// requests, the others keep sharing them.
TEST_F(LiveBatch, RefusedMixedRequestDropsTheUnsupportedPidsNotTheSharing) {
  configure_sensors({"ENGRPM", "SPD", "COLTMP", "FULPRS", "ENGLD", "MSFLRT", "THRTPS", "INTPRS", "FLLVL",
                     "AMBTMP", "TMADV", "INTTMP"});
  const std::set<uint8_t> has = {0x0C, 0x0D, 0x05, 0x04, 0x10, 0x11, 0x2F, 0x46, 0x0F};  // not 0A, 0B, 0E
  FakeEcu ecu([&](int, const std::vector<uint8_t>& r) {
    for (uint8_t pid : asked(r))
      if (!has.count(pid)) return EcuAnswer{{0x7F, 0x01, 0x12}};
    return answer_of(r, has);
  });
  Pass first = run_pass();
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 11}) EXPECT_TRUE(first.answered[i]) << i;
  for (int i : {3, 7, 10}) EXPECT_FALSE(first.answered[i]) << i;
  const size_t after_first = ecu.requests().size();
  Pass second = run_pass();
  const V all = pids_asked(ecu);
  EXPECT_EQ(V(all.begin() + static_cast<long>(after_first), all.end()),
            (V{{0x0C, 0x0D, 0x05, 0x04, 0x10, 0x11}, {0x2F, 0x46, 0x0F}}));
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 11}) EXPECT_TRUE(second.answered[i]) << i;
  EXPECT_FLOAT_EQ(second.values[11], 25.0f);  // INTTMP 0x41: 65 - 40
}

// A shared answer that comes after the wait (the ECU slower than was known)
// is taken from the request asked once more: the PIDs keep sharing requests.
TEST_F(LiveBatch, LateSharedAnswerKeepsTheSharing) {
  configure_sensors({"ENGRPM", "SPD", "COLTMP"});
  int shared = 0;
  FakeEcu ecu([&](int, const std::vector<uint8_t>& r) {
    EcuAnswer a = answer_of(r, all_pids());
    if (r[0] > 2 && shared++ == 0) a.delay = std::chrono::milliseconds(150);
    return a;
  });
  for (int pass = 0; pass < 2; ++pass) {
    Pass p = run_pass();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.answered[i]) << "pass " << pass << " sensor " << i;
  }
  for (const std::vector<uint8_t>& pids : pids_asked(ecu)) EXPECT_EQ(pids.size(), 3u);
}

// An answer that cannot be split: that batch is asked one PID a request,
// and so is every later one; no sensor is left out of the pass.
TEST_F(LiveBatch, UnusableSharedAnswerLeavesNoSensorUnasked) {
  configure_sensors({"ENGRPM", "SPD", "COLTMP", "ENGLD", "MSFLRT", "THRTPS", "FLLVL", "AMBTMP"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) {
    if (r[0] > 2) return EcuAnswer{{0x41, r[2], 0x01, 0x02, 0x03, 0x04, 0x05}};  // laid out otherwise
    return answer_of(r, all_pids());
  });
  for (int pass = 0; pass < 2; ++pass) {
    Pass p = run_pass();
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(p.answered[i]) << "pass " << pass << " sensor " << i;
    EXPECT_FLOAT_EQ(p.values[0], 1726.0f);
  }
  const V all = pids_asked(ecu);
  ASSERT_EQ(all.size(), 1u + 8u + 8u);  // one shared request, then one PID a request
  for (size_t i = 1; i < all.size(); ++i) EXPECT_EQ(all[i].size(), 1u) << i;
}

// The PIDs the probe found unsupported are not asked: they show "--"
// without costing a request.
TEST_F(LiveBatch, PidsTheProbeFoundUnsupportedAreNotAsked) {
  configure_sensors({"ENGRPM", "FULPRS", "SPD", "INTPRS", "COLTMP", "TMADV"});
  bool supported[PID_SPACE] = {};
  for (uint8_t pid : {0x0C, 0x0D, 0x05}) supported[pid] = true;
  set_probed_support(1, supported);
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_of(r, {0x0C, 0x0D, 0x05}); });
  for (int pass = 0; pass < 2; ++pass) {
    Pass p = run_pass();
    EXPECT_TRUE(p.answered[0] && p.answered[2] && p.answered[4]);
    EXPECT_FALSE(p.answered[1] || p.answered[3] || p.answered[5]);
  }
  EXPECT_EQ(pids_asked(ecu), (V{{0x0C, 0x0D, 0x05}, {0x0C, 0x0D, 0x05}}));
  // The other mode's ECU has not been probed: everything is asked there.
  EXPECT_FALSE(probed_unsupported(2, 0x0A));
  EXPECT_TRUE(probed_unsupported(1, 0x0A));
}

TEST_F(LiveBatch, EcuAnsweringOnlyPartOfARequestIsAskedTheRestAlone) {
  configure_sensors({"ENGRPM", "SPD", "COLTMP", "ENGLD", "MSFLRT", "THRTPS"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_of(r, all_pids(), 3); });
  Pass first = run_pass();
  EXPECT_EQ(pids_asked(ecu), (V{{0x0C, 0x0D, 0x05, 0x04, 0x10, 0x11}, {0x04}, {0x10}, {0x11}}));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(first.answered[i]) << i;
  Pass second = run_pass();
  const V all = pids_asked(ecu);
  EXPECT_EQ(V(all.begin() + 4, all.end()), (V{{0x04}, {0x10}, {0x11}, {0x0C, 0x0D, 0x05}}));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(second.answered[i]) << i;
  EXPECT_FLOAT_EQ(second.values[4], 3.0f);
}

TEST_F(LiveBatch, EcuRefusingSharedRequestsIsAskedOnePidARequest) {
  configure_sensors({"ENGRPM", "SPD", "COLTMP"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) {
    return r[0] > 2 ? EcuAnswer{{0x7F, 0x01, 0x12}} : answer_of(r, all_pids());
  });
  Pass first = run_pass();
  EXPECT_EQ(pids_asked(ecu), (V{{0x0C, 0x0D, 0x05}, {0x0C}, {0x0D}, {0x05}}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(first.answered[i]) << i;
  run_pass();
  const V all = pids_asked(ecu);
  EXPECT_EQ(V(all.begin() + 4, all.end()), (V{{0x0C}, {0x0D}, {0x05}}));
}

TEST_F(LiveBatch, EcuSilentToSharedRequestsIsAskedOnePidARequest) {
  configure_sensors({"ENGRPM", "SPD"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return r[0] > 2 ? silence() : answer_of(r, all_pids()); });
  Pass first = run_pass();
  EXPECT_TRUE(first.answered[0] && first.answered[1]);
  EXPECT_EQ(pids_asked(ecu), (V{{0x0C, 0x0D}, {0x0C, 0x0D}, {0x0C}, {0x0D}}));  // asked twice together first
  run_pass();
  const V all = pids_asked(ecu);
  EXPECT_EQ(V(all.begin() + 4, all.end()), (V{{0x0C}, {0x0D}}));
}

TEST_F(LiveBatch, ThirteenSensorsTakeThreeRequestsAndATwiceListedSensorIsAskedOnce) {
  configure_sensors({"ENGRPM", "SPD", "COLTMP", "ENGLD", "MSFLRT", "THRTPS", "FLLVL", "AMBTMP", "STFT1",
                     "ENGRPM", "FULPRS", "INTPRS", "TMADV", "INTTMP"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_of(r, all_pids()); });
  Pass p = run_pass();
  const V all = pids_asked(ecu);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(V(all.begin(), all.begin() + 3),
            (V{{0x0C, 0x0D, 0x05, 0x04, 0x10, 0x11}, {0x2F, 0x46, 0x06, 0x0A, 0x0B, 0x0E}, {0x0F}}));
  EXPECT_TRUE(p.answered[8]);  // the fuel trim's two bytes read from the shared answer
  EXPECT_FLOAT_EQ(p.values[8], 0.0f);  // A = 0x80: no correction
  EXPECT_TRUE(p.answered[9]);
  EXPECT_FLOAT_EQ(p.values[9], p.values[0]);
}

TEST_F(LiveBatch, AnswerTooShortForItsValueIsNoValue) {
  configure_sensors({"ENGRPM"});
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x41, 0x0C, 0x1A}}; });
  Pass p = run_pass();
  EXPECT_FALSE(p.answered[0]);
}

TEST_F(LiveBatch, AnswerCarryingMoreThanThePidAskedAloneIsNotTaken) {
  configure_sensors({"ENGRPM"});
  // A late answer to a shared request starting with the same PID.
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x41, 0x0C, 0x1A, 0xF8, 0x0D, 0x28}}; });
  Pass p = run_pass();
  EXPECT_FALSE(p.answered[0]);
}

TEST_F(LiveBatch, TrailingBytesOfAnAnswerAloneAreTaken) {
  configure_sensors({"SPD"});
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x41, 0x0D, 0x28, 0x00}}; });
  Pass p = run_pass();
  ASSERT_TRUE(p.answered[0]);
  EXPECT_FLOAT_EQ(p.values[0], 40.0f);
}

TEST_F(LiveBatch, LiveReplyIsTheSamePacket) {
  configure_sensors({"ENGRPM", "SPD"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_of(r, {0x0C}); });
  ASSERT_NE(handle_live_mode(1), nullptr);
  EXPECT_STREQ(json_output,
               "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n"
               "    \"ENGRPM\": 1726.00,\n"
               "    \"SPD\": \"--\"\n"
               "  }\n}");
}

}  // namespace
