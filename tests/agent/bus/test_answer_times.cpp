// How long each ECU takes to answer: learned from its answers, and waited
// for in its later requests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../obd/fake_ecu.h"
#include "agent/bus/isotp_exchange.h"
#include "agent/ground/ecu_list.h"

namespace {

using std::chrono::milliseconds;

// Full eight-byte frames: the length, the service, the PID if there is one, then zero padding. Two
// different live PIDs are needed so that a late answer to one cannot be taken for the other's.
const std::vector<uint8_t> REQUEST_RPM = {0x02, 0x01, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> REQUEST_SPD = {0x02, 0x01, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> REQUEST_STORED = {0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> REQUEST_SUPPORTED = {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Answers service 01 with the PID asked and one data byte, service 03 with no codes.
EcuAnswer answer_to(const std::vector<uint8_t>& request, milliseconds delay, uint32_t from = 0x7E8) {
  // Index 1 is the service and index 2 the PID, which the answer repeats so that the exchange can
  // match it. The four bytes after it also suffice for the bitmap that detection asks for with PID
  // 00.
  EcuAnswer a{request[1] == 0x03 ? std::vector<uint8_t>{0x43, 0x00}
                                 : std::vector<uint8_t>{0x41, request[2], 0x10, 0x20, 0x30, 0x40}};
  a.delay = delay;
  a.from = from;
  return a;
}

// Returns only how the exchange ended and drops the reply bytes. 0x7E8 names the ECU asked, whose
// learned time decides the wait.
exchange_result ask(const std::vector<uint8_t>& request, int kind) {
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  return send_obd2_request_to(ADDR_MODE_11BIT, 0x7E8, request.data(), request.size(), reply, &reply_len,
                              kind);
}

// One row holds what is known beforehand of an ECU's time, how late 0x7E8 really answers, and
// whether the exchange is still waiting by then.
struct wait_case {
  const char* name;
  uint32_t noted_id;   // 0: nothing noted
  long long noted_ms;
  int answer_ms;       // the ECU 0x7E8's delay
  exchange_result expected;
};

class AnswerWait : public ::testing::TestWithParam<wait_case> {};

TEST_P(AnswerWait, FollowsTheTimeLearnedOfTheEcuAsked) {
  const wait_case& c = GetParam();
  FakeEcu ecu([&](int, const std::vector<uint8_t>& r) { return answer_to(r, milliseconds(c.answer_ms)); });
  // Times are noted in microseconds, hence the factor: 150 ms is passed as 150000. It has to be
  // noted before the request, since the wait follows from it.
  if (c.noted_id != 0) note_answer_time(ADDR_MODE_11BIT, c.noted_id, c.noted_ms * 1000);
  testing::internal::CaptureStdout();
  exchange_result result = ask(REQUEST_RPM, REQ_KIND_LIVE);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, c.expected);
}

// The wait is one and a half times the learned time, at least 100 ms and at most 1 s. 20 ms gives
// 30, raised to 100; 150 ms gives 225, so 220 is in time and 240 is not; 5000 ms gives 7500, cut
// to 1000, so 990 is in time and 1100 is not. A time noted for 0x7E9 leaves 0x7E8 at 100.
INSTANTIATE_TEST_SUITE_P(
    Exchange, AnswerWait,
    ::testing::Values(
        wait_case{"UnknownEcuGets100ms", 0, 0, 150, exchange_result::no_answer},
        wait_case{"FastEcuKeeps100ms", 0x7E8, 20, 150, exchange_result::no_answer},
        wait_case{"SlowEcuGetsItsTimeAndHalfAgain", 0x7E8, 150, 220, exchange_result::answer},
        wait_case{"SlowEcuNotWaitedForBeyondThat", 0x7E8, 150, 240, exchange_result::no_answer},
        wait_case{"AnotherEcusTimeIsItsOwn", 0x7E9, 150, 150, exchange_result::no_answer},
        wait_case{"BoundedToOneSecond", 0x7E8, 5000, 990, exchange_result::answer},
        wait_case{"NotPastOneSecond", 0x7E8, 5000, 1100, exchange_result::no_answer}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerTimes, LearnedFromAnAnswerAndUsedForTheNextRequests) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_to(r, milliseconds(180)); });
  testing::internal::CaptureStdout();
  // This must come first: its long wait lets the 180 ms answer in and so teaches the time. The two
  // requests after it would miss the answer at the 100 ms given to an unknown ECU, but now get
  // about 270 ms.
  EXPECT_EQ(ask(REQUEST_STORED, REQ_KIND_DTC_READ), exchange_result::answer);  // waits 1 s
  EXPECT_EQ(ask(REQUEST_RPM, REQ_KIND_LIVE), exchange_result::answer);
  EXPECT_EQ(ask(REQUEST_SPD, REQ_KIND_PID_PROBE), exchange_result::answer);
  testing::internal::GetCapturedStdout();
  EXPECT_GE(answer_time_us(ADDR_MODE_11BIT, 0x7E8), 180000);
  EXPECT_LT(answer_time_us(ADDR_MODE_11BIT, 0x7E8), 200000);
  // Zero means that nothing is known of an ECU; the time learned for 0x7E8 is not shared.
  EXPECT_EQ(answer_time_us(ADDR_MODE_11BIT, 0x7E9), 0);
}

// An answer that comes after its request's wait, found before the next
// request, makes the ECU's next requests wait longer.
TEST(AnswerTimes, AnAnswerTooLateForItsRequestLengthensTheWait) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_to(r, milliseconds(140)); });
  testing::internal::CaptureStdout();
  EXPECT_EQ(ask(REQUEST_RPM, REQ_KIND_LIVE), exchange_result::no_answer);
  // The request's 100 ms and this pause together pass the 140 ms mark, so the late answer is
  // already there when the next request looks for leftovers. Without the pause it might not have
  // arrived yet.
  pause_between_requests(milliseconds(100));
  EXPECT_EQ(ask(REQUEST_SPD, REQ_KIND_LIVE), exchange_result::answer);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("OBD2 WARN: ECU 0x7E8 answers later than 100 ms, waiting longer for it\n"),
            std::string::npos)
      << out;
}

// Detection waits long enough for an ECU behind a gateway, beside a fast
// one, and learns each one's time.
TEST(AnswerTimes, DetectionFindsAnEcuAnswering250msLate) {
  // This form of the fake ECU returns several answers to one request. The 29-bit mode gets
  // silence, so the result can only come from the 11-bit attempt.
  FakeEcu ecu(FakeEcu::Responders([](int mode, const std::vector<uint8_t>& r) {
    if (mode != ADDR_MODE_11BIT) return std::vector<EcuAnswer>{silence()};
    return std::vector<EcuAnswer>{answer_to(r, milliseconds(5), 0x7E8), answer_to(r, milliseconds(245), 0x7E9)};
  }));
  static ecu_answer answers[MAX_ANSWERING_ECUS];
  int count = 0;
  testing::internal::CaptureStdout();
  detection_result result = detect_ecus(REQUEST_SUPPORTED.data(), 8, answers, MAX_ANSWERING_ECUS, &count);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, detection_result::on_11bit);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(answers[1].response_id, 0x7E9u);
  // The fast ECU keeps its own short time beside the slow one. The slow one's 245 ms count from
  // the answer before it, so 5 + 245 gives the 250 ms checked last.
  EXPECT_LT(answer_time_us(ADDR_MODE_11BIT, 0x7E8), 50000);
  EXPECT_GE(answer_time_us(ADDR_MODE_11BIT, 0x7E9), 250000);
}

// The heartbeat ends once every listed ECU has answered, rather than
// waiting detection's whole window.
TEST(AnswerTimes, HeartbeatEndsOnceTheListedEcusAnswered) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& r) { return answer_to(r, milliseconds(5)); });
  const uint32_t listed[] = {0x7E8};
  // Must precede the detection, which can stop early only when it knows which ECUs to expect.
  record_detected_ecus(listed, 1, ADDR_MODE_11BIT);
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  testing::internal::CaptureStdout();
  // Read from the exchange's own clock, so that the time taken is measured on the clock the
  // exchange works with.
  long long start = g_exchange_clock.now_us();
  EXPECT_EQ(detect_mode(REQUEST_SUPPORTED.data(), 8, reply, &reply_len), detection_result::on_11bit);
  long long took = g_exchange_clock.now_us() - start;
  testing::internal::GetCapturedStdout();
  // The answer comes after 5 ms, while detection's full window has to last beyond 250 ms to find
  // the slow ECU of the test above. Less than 100 ms therefore means that it ended early.
  EXPECT_LT(took, 100000);
  // The ECU list is global; left filled, it would let a later test's detection end early as well.
  g_ecu_count = 0;
}

}  // namespace
