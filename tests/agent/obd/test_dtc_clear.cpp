/*
 * Runs the clear command against a scripted ECU and checks its result, the refusal code it keeps
 * and how many requests reached the bus. FakeEcu calls the test's lambda on its own thread for
 * each request, and the lambda picks the next scripted answer by counting calls. The command
 * itself runs on the test's thread and returns once it has a verdict, after which the recorded
 * requests are compared. The ECU list and the fill byte are globals, so each test sets what it
 * needs and puts it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/ground/config.h"
#include "agent/ground/ecu_list.h"
#include "agent/obd/dtc_clear.h"
#include "fake_ecu.h"

namespace {

const EcuAnswer CLEARED{{0x44}};
const EcuAnswer BUSY{{0x7F, 0x04, 0x21}};           // busy, repeat request
// The 3 is the frame's length: one length byte and the two answer bytes, without fill. As the
// command drops it, this case counts as silence.
const EcuAnswer OTHER_ANSWER{{0x41, 0x00}, false, 3};  // not an answer to 04: dropped
// The ECU sends 0x7F 0x04 0x78 three times, 50 ms apart on the virtual clock, before the 0x44.
const EcuAnswer CLEARED_AFTER_PENDING = [] {
  EcuAnswer a{{0x44}};
  a.pending = 3;
  return a;
}();

struct ClearCase {
  const char* name;
  std::vector<EcuAnswer> answers;  // the last one repeats
  int result;
  // Requests the ECU saw in all, the first one included.
  size_t requests;
  // Stays 0 when the clearing was confirmed and also when no answer came, so 0 alone does not mean
  // success.
  int refusal = 0;  // the code the panel is told
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class ClearDtc : public testing::TestWithParam<ClearCase> {
 protected:
  void SetUp() override {
    g_ecu_count = 1;
    g_ecu_list[0] = {1, 0x7E8};
  }
  void TearDown() override { g_ecu_count = 0; }
};

TEST_P(ClearDtc, AsksAgainOnlyWhileBusyOrSilent) {
  const ClearCase& c = GetParam();
  size_t asked = 0;
  FakeEcu ecu([&](int, const std::vector<uint8_t>&) {
    // The index stops at the last answer: with {BUSY, BUSY, CLEARED} requests 1 to 3 get entries
    // 0, 1 and 2, while {BUSY} alone answers busy for ever. Only the ECU's thread changes asked.
    return c.answers[std::min(asked++, c.answers.size() - 1)];
  });
  EXPECT_EQ(handle_clear_dtc_command(1), c.result);
  EXPECT_EQ(last_clear_refusal(), c.refusal);
  std::vector<SeenRequest> seen = ecu.requests();
  ASSERT_EQ(seen.size(), c.requests);
  for (const SeenRequest& r : seen) {
    EXPECT_EQ(r.mode, 1);
    ASSERT_EQ(r.data.size(), 8u);
    // A single frame with one byte of content, the service 0x04.
    EXPECT_EQ(r.data[0], 0x01);
    EXPECT_EQ(r.data[1], 0x04);
  }
}

// Two limits show in the counts: a busy ECU is asked up to six times, so a confirmation on the
// sixth request still succeeds, and a silent one up to three times. Any other refusal ends the
// command after one request.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClearDtc,
    testing::Values(ClearCase{"Confirmed", {CLEARED}, 1, 1},
                    ClearCase{"BusyTwiceThenConfirmed", {BUSY, BUSY, CLEARED}, 1, 3},
                    ClearCase{"BusySixTimes", {BUSY}, 0, 6, 0x21},
                    ClearCase{"BusyFiveTimesThenConfirmed", {BUSY, BUSY, BUSY, BUSY, BUSY, CLEARED}, 1, 6},
                    ClearCase{"EngineRunning", {EcuAnswer{{0x7F, 0x04, 0x22}}}, 0, 1, 0x22},
                    ClearCase{"ServiceNotSupported", {EcuAnswer{{0x7F, 0x04, 0x11}}}, 0, 1, 0x11},
                    ClearCase{"SubFunctionNotSupported", {EcuAnswer{{0x7F, 0x04, 0x12}}}, 0, 1, 0x12},
                    ClearCase{"OutOfRange", {EcuAnswer{{0x7F, 0x04, 0x31}}}, 0, 1, 0x31},
                    // Response pending is waited out: the request is never sent again meanwhile.
                    ClearCase{"PendingThenConfirmed", {CLEARED_AFTER_PENDING}, 1, 1},
                    ClearCase{"PendingThenRefused", {[] { EcuAnswer a{{0x7F, 0x04, 0x22}}; a.pending = 1; return a; }()}, 0, 1, 0x22},
                    ClearCase{"NoAnswerThreeTimes", {OTHER_ANSWER}, 0, 3},
                    ClearCase{"NoAnswerThenConfirmed", {silence(), silence(), CLEARED}, 1, 3}),
    [](const testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

// The failure packet carries the refusal's code, and only after a refusal.
TEST(ClearFailureReply, NamesTheRefusal) {
  g_ecu_count = 1;
  g_ecu_list[0] = {1, 0x7E8};
  // The code is written in decimal, so 0x22 appears as 34. After silence the NRC member is absent
  // rather than 0.
  for (const auto& [answer, text] : std::vector<std::pair<EcuAnswer, std::string>>{
           {EcuAnswer{{0x7F, 0x04, 0x22}}, R"({"TYP":1,"CMD":4,"ERROR":1,"DATA":{"msg":"NORES","NRC":34}})"},
           {silence(), R"({"TYP":1,"CMD":4,"ERROR":1,"DATA":{"msg":"NORES"}})"}}) {
    // A new ECU in each round gives fresh sockets and forgotten answer times, so the refusal of
    // the first round must not show in the second.
    FakeEcu ecu([&](int, const std::vector<uint8_t>&) { return answer; });
    ASSERT_EQ(handle_clear_dtc_command(1), 0);
    char out[128];
    ASSERT_TRUE(clear_failure_reply(out, sizeof out));
    EXPECT_EQ(std::string(out), text);
    // Sixteen bytes cannot hold either text, and the function has to report that by returning
    // false.
    char tiny[16];
    EXPECT_FALSE(clear_failure_reply(tiny, sizeof tiny));
  }
  g_ecu_count = 0;
}

// Two listed ECUs: the clearing counts once both confirmed; a refusal of one fails it.
struct TwoEcuCase {
  const char* name;
  // The outer list is indexed by request, the inner one holds the answers sent to that request, in
  // order. An ECU left out of the inner list is silent.
  std::vector<std::vector<EcuAnswer>> rounds;  // per request; the last repeats
  int result;
  size_t requests;
  int refusal = 0;  // the code the panel is told
};

void PrintTo(const TwoEcuCase& c, std::ostream* os) { *os << c.name; }

class ClearDtcTwoEcus : public testing::TestWithParam<TwoEcuCase> {
 protected:
  void SetUp() override {
    g_ecu_count = 2;
    g_ecu_list[0] = {1, 0x7E8};
    g_ecu_list[1] = {1, 0x7E9};
  }
  void TearDown() override { g_ecu_count = 0; }
};

// Takes the answer by value, so shared constants such as CLEARED keep their default sender.
EcuAnswer from(uint32_t id, EcuAnswer a) {
  a.from = id;
  return a;
}

TEST_P(ClearDtcTwoEcus, EveryListedEcuConfirms) {
  const TwoEcuCase& c = GetParam();
  size_t asked = 0;
  FakeEcu ecu(FakeEcu::Responders([&](int, const std::vector<uint8_t>&) {
    return c.rounds[std::min(asked++, c.rounds.size() - 1)];
  }));
  EXPECT_EQ(handle_clear_dtc_command(1), c.result);
  EXPECT_EQ(ecu.requests().size(), c.requests);
}

// GearboxBusyOnce needs a second request because 0x7E9 was busy, though 0x7E8 had already
// confirmed. GearboxSilent uses up all three requests and fails, as one confirmation does not
// stand for both ECUs.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClearDtcTwoEcus,
    testing::Values(
        TwoEcuCase{"BothConfirm", {{from(0x7E8, CLEARED), from(0x7E9, CLEARED)}}, 1, 1},
        TwoEcuCase{"GearboxRefuses", {{from(0x7E8, CLEARED), from(0x7E9, EcuAnswer{{0x7F, 0x04, 0x22}})}}, 0, 1},
        TwoEcuCase{"GearboxBusyOnce", {{from(0x7E8, CLEARED), from(0x7E9, BUSY)}, {from(0x7E8, CLEARED), from(0x7E9, CLEARED)}}, 1, 2},
        TwoEcuCase{"GearboxPendingFirst", {{from(0x7E8, CLEARED), from(0x7E9, CLEARED_AFTER_PENDING)}}, 1, 1},
        TwoEcuCase{"GearboxSilent", {{from(0x7E8, CLEARED)}}, 0, 3}),
    [](const testing::TestParamInfo<TwoEcuCase>& info) { return std::string(info.param.name); });

TEST(ClearDtcFill, RequestCarriesTheFillByte) {
  g_can_padding = 0xAA;
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return CLEARED; });
  EXPECT_EQ(handle_clear_dtc_command(2), 1);
  std::vector<SeenRequest> seen = ecu.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].mode, 2);
  // Length, service, then six fill bytes: the frame is always sent at its full eight bytes.
  EXPECT_EQ(seen[0].data, (std::vector<uint8_t>{0x01, 0x04, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  g_can_padding = 0;
}

}  // namespace
