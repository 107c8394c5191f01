#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../can_frames.h"
#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "agent/ground/ecu_list.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/config.h"
#include "sim_fixture.h"

namespace {

// Seventeen characters, so that a VIN answer cannot fit one CAN frame. The scenarios below repeat
// the text inside raw string literals, so a change here has to be made there as well.
const char* const VIN = "1HGCM82633A004352";

using EcuSimOverStandIn = SimOverStandIn;

std::vector<uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Takes bare JSON members without the braces around them: "silent": true becomes {"ecus":
// [{"silent": true}]}. Settings that stand beside "ecus", such as "noise", cannot be given this
// way.
std::string one_ecu(const std::string& members) { return R"({"ecus": [{)" + members + "}]}"; }

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. Mode 1 goes with the 11-bit scenarios and mode 2 with the 29-bit one.
struct vin_case {
  const char* name;
  int mode;
  std::string scenario;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would show the struct
// as raw bytes.
void PrintTo(const vin_case& c, std::ostream* os) { *os << c.name; }

class SimVin : public EcuSimOverStandIn, public ::testing::WithParamInterface<vin_case> {};

// The ECU sends its consecutive frames only after a flow control on its own
// physical address, so each of these completes only when the agent sent it there.
TEST_P(SimVin, MultiFrameVinCompletes) {
  start_sim(GetParam().scenario);
  answer a = ask(GetParam().mode, {0x02, 0x09, 0x02}, REQ_KIND_VEHICLE_INFO);
  ASSERT_EQ(a.result, exchange_result::answer) << a.out;
  // The length 0x14 is 20: the three bytes 49 02 01 and 17 VIN characters. On the bus that takes a
  // first frame with 6 bytes and two consecutive frames with 7 each; the reply holds them joined,
  // without the frame headers.
  EXPECT_EQ(a.reply, concat({0x14, 0x49, 0x02, 0x01}, text_bytes(VIN)));
}

INSTANTIATE_TEST_SUITE_P(
    Vin, SimVin,
    ::testing::Values(vin_case{"From7E8", 1, one_ecu(R"("vin": "1HGCM82633A004352")")},
                      vin_case{"From7E9FlowControlTo7E1", 1,
                               one_ecu(R"("response_id": "0x7E9", "vin": "1HGCM82633A004352")")},
                      vin_case{"From18DAF110", 2, one_ecu(R"("addressing": "29bit", "vin": "1HGCM82633A004352")")}),
    [](const auto& info) { return std::string(info.param.name); });

// The last field tells whether a 29-bit request is expected on the bus at all, which the detection
// result alone does not show.
struct detect_case {
  const char* name;
  std::string scenario;  // empty: no ECU on the bus
  detection_result result;
  bool asks_29bit;
};

void PrintTo(const detect_case& c, std::ostream* os) { *os << c.name; }

class SimDetect : public EcuSimOverStandIn, public ::testing::WithParamInterface<detect_case> {};

TEST_P(SimDetect, Mode) {
  const detect_case& c = GetParam();
  if (!c.scenario.empty()) start_sim(c.scenario);
  // Attached before the detection starts, because a socket receives only frames sent after it was
  // bound.
  int observer = vcan_attach("can0");
  ASSERT_GE(observer, 0);
  uint8_t request[8] = {0x02, 0x01, 0x00, 0, 0, 0, 0, 0};
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  testing::internal::CaptureStdout();
  detection_result result = detect_mode(request, 8, reply, &reply_len);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, c.result);

  // A marker after the detection: every request it sent is ahead of it.
  can_frame marker = make_frame(0x123, {0xEE});
  ASSERT_EQ(write(can_cfg[0].socket_fd, &marker, sizeof marker), static_cast<ssize_t>(sizeof marker));
  bool asked_29bit = false;
  can_frame frame;
  // A 29-bit identifier carries CAN_EFF_FLAG in can_id, so the comparison needs the flag too. The
  // loop also ends on a time-out, which is why the marker's identifier is checked afterwards: a
  // marker that never came could otherwise pass for "no 29-bit request".
  while (receive_within(observer, PEER_WAIT_MS, &frame) && frame.can_id != 0x123)
    asked_29bit |= frame.can_id == (0x18DB33F1 | CAN_EFF_FLAG);
  EXPECT_EQ(frame.can_id, 0x123u);
  EXPECT_EQ(asked_29bit, c.asks_29bit);
  close(observer);
}

// An answer on 11 bits, even a refusal, ends the detection there, so no 29-bit request may follow.
// With a 29-bit ECU or none, the 11-bit attempt stays unanswered and the 29-bit one must be seen.
INSTANTIATE_TEST_SUITE_P(
    Detect, SimDetect,
    ::testing::Values(detect_case{"Ecu11Bit", one_ecu(R"("pids": {"0C": "1A F8"})"), detection_result::on_11bit, false},
                      detect_case{"Ecu29Bit", one_ecu(R"("addressing": "29bit", "pids": {"0C": "1A F8"})"), detection_result::on_29bit, true},
                      detect_case{"RefusalOn11BitStops", one_ecu(R"("nrc": {"01": "0x22"})"), detection_result::refusal, false},
                      detect_case{"NoEcu", "", detection_result::none, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EcuSimOverStandIn, SupportedPidBitmapAndValues) {
  start_sim(one_ecu(R"("pids": {"04": "33", "05": "7B", "0C": "1A F8", "0D": "32"})"));
  answer bitmap = ask(1, {0x02, 0x01, 0x00}, REQ_KIND_LIVE);
  ASSERT_EQ(bitmap.result, exchange_result::answer);
  // The bitmap counts PIDs from 01 at the highest bit. 04 and 05 give 0x10 + 0x08 = 0x18 in the
  // first byte; 0C and 0D give the same in the second, which starts at 09. The last zero is
  // padding outside the length of 6.
  EXPECT_EQ(bitmap.reply, (std::vector<uint8_t>{0x06, 0x41, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00}));
  answer rpm = ask(1, {0x02, 0x01, 0x0C}, REQ_KIND_LIVE);
  ASSERT_EQ(rpm.result, exchange_result::answer);
  EXPECT_EQ(rpm.reply, (std::vector<uint8_t>{0x04, 0x41, 0x0C, 0x1A, 0xF8, 0x00, 0x00, 0x00}));
  answer unknown = ask(1, {0x02, 0x01, 0x0A}, REQ_KIND_PID_PROBE);
  EXPECT_EQ(unknown.result, exchange_result::no_answer) << "an unsupported PID stays unanswered";
}

TEST_F(EcuSimOverStandIn, LongCodeListIsMultiFrame) {
  start_sim(one_ecu(R"("stored_dtcs": ["P0133", "P0420", "U0100", "C0123", "P0171"])"));
  answer a = ask(1, {0x01, 0x03}, REQ_KIND_DTC_READ);
  ASSERT_EQ(a.result, exchange_result::answer);
  // Service byte, count and five codes of two bytes make 12 bytes, above the 7 a single frame
  // holds. The top two bits of a code give its letter, P 00, C 01 and U 11, so U0100 is sent as C1
  // 00 and C0123 as 41 23.
  EXPECT_EQ(a.reply, (std::vector<uint8_t>{12, 0x43, 5, 0x01, 0x33, 0x04, 0x20, 0xC1, 0x00, 0x41, 0x23, 0x01, 0x71}));
}

TEST_F(EcuSimOverStandIn, ClearBusyTwiceThenConfirmed) {
  start_sim(one_ecu(R"("clear": {"busy": 2, "answer": "positive"}, "stored_dtcs": ["P0133"])"));
  const std::vector<uint8_t> busy = {0x03, 0x7F, 0x04, 0x21, 0x00, 0x00, 0x00, 0x00};
  // The exchange hands a busy refusal (0x21) back to its caller. Had it repeated the request
  // itself, the first ask would have used up both busy answers and the second would not be
  // refused.
  for (int i = 0; i < 2; ++i) {
    answer a = ask(1, {0x01, 0x04}, REQ_KIND_DTC_CLEAR);
    EXPECT_EQ(a.result, exchange_result::refusal);
    EXPECT_EQ(a.reply, busy);
  }
  answer done = ask(1, {0x01, 0x04}, REQ_KIND_DTC_CLEAR);
  EXPECT_EQ(done.result, exchange_result::answer);
  EXPECT_EQ(done.reply[1], 0x44);
  answer codes = ask(1, {0x01, 0x03}, REQ_KIND_DTC_READ);
  EXPECT_EQ(codes.reply, (std::vector<uint8_t>{0x02, 0x43, 0x00, 0, 0, 0, 0, 0})) << "cleared codes are gone";
}

TEST_F(EcuSimOverStandIn, ClearRefusedWithOtherCode) {
  // "answer" takes either "positive" or a refusal code, which comes back as the last byte of 7F 04
  // 22.
  start_sim(one_ecu(R"("clear": {"answer": "0x22"})"));
  answer a = ask(1, {0x01, 0x04}, REQ_KIND_DTC_CLEAR);
  EXPECT_EQ(a.result, exchange_result::refusal);
  EXPECT_EQ(a.reply, (std::vector<uint8_t>{0x03, 0x7F, 0x04, 0x22, 0, 0, 0, 0}));
}

// A delay misses the short wait of an ECU not known to be slow; once an
// answer has shown the ECU's time, the short wait follows it.
TEST_F(EcuSimOverStandIn, DelayedAnswerMissesTheShortWaitUntilLearned) {
  start_sim(one_ecu(R"("delay_ms": 150, "pids": {"0C": "1A F8", "0D": "32"})"));
  // Learned answer times outlive a single request, so they are dropped first to make this ECU an
  // unknown one, and again at the end so that its slowness does not lengthen the waits of later
  // tests.
  forget_answer_times();
  answer late = ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE);
  EXPECT_EQ(late.result, exchange_result::no_answer);
  EXPECT_NE(late.out.find("Timeout: No CAN frame received\n"), std::string::npos);
  // Another PID, so that the late answer to the first is not taken for this one's.
  answer waited = ask(1, {0x02, 0x01, 0x0C}, REQ_KIND_DTC_READ);
  EXPECT_EQ(waited.result, exchange_result::answer) << waited.out;
  answer learned = ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE);
  EXPECT_EQ(learned.result, exchange_result::answer) << learned.out;
  forget_answer_times();
}

TEST_F(EcuSimOverStandIn, SilentEcuLogsButNeverAnswers) {
  start_sim(one_ecu(R"("silent": true, "pids": {"0D": "32"})"));
  EXPECT_EQ(ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE).result, exchange_result::no_answer);
  // Shows that the request did reach the simulator, so the missing answer is the ECU's silence and
  // not a lost frame.
  EXPECT_TRUE(sim_->wait_line("ecu-sim: request 7DF 02 01 0D 00 00 00 00 00"));
}

TEST_F(EcuSimOverStandIn, BrokenMultiFrameAnswersFail) {
  // The first consecutive frame is good in each case and the fault shows at the second, where
  // sequence 2 is due. "14 of 21" counts the length byte as well: 1 + 6 from the first frame + 7
  // from the first consecutive one, out of 1 + 20.
  const struct {
    const char* fault;
    const char* message;
  } cases[] = {{"wrong_sequence", "OBD2 unexpected sequence: got 0x03, expected 0x02\n"},
               {"interrupt", "OBD2 WARN: ECU 0x7E8 broke off its answer after 14 of 21 bytes\n"},
               {"repeat_consecutive", "OBD2 unexpected sequence: got 0x01, expected 0x02\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // The simulator is started again in each round, so the count of 1 covers that round's first
    // answer. Asking a second time then also shows that frames left from the broken answer do not
    // spoil the next one.
    start_sim(one_ecu(std::string(R"("vin": "1HGCM82633A004352", "faults": [{"kind": ")") + c.fault +
                      R"(", "service": "09", "count": 1}])"));
    answer broken = ask(1, {0x02, 0x09, 0x02}, REQ_KIND_LIVE);
    EXPECT_EQ(broken.result, exchange_result::no_answer);
    EXPECT_NE(broken.out.find(c.message), std::string::npos) << broken.out;
    EXPECT_EQ(ask(1, {0x02, 0x09, 0x02}, REQ_KIND_LIVE).result, exchange_result::answer) << "only the first answer was broken";
  }
}

// "Response pending" before the answer, pending_ms apart: one request, and
// the exchange waits them out.
TEST_F(EcuSimOverStandIn, PendingAnswersBeforeTheChosenAnswer) {
  // "pending" is keyed by service and PID and gives the number of 0x78 replies to send first. Two
  // of them 300 ms apart outlast the ordinary short wait, so the exchange must go on waiting after
  // each.
  start_sim(one_ecu(R"("cvn": "A1 B2 C3 D4", "pending": {"09 06": 2}, "pending_ms": 300)"));
  answer a = ask(1, {0x02, 0x09, 0x06}, REQ_KIND_VEHICLE_INFO);
  ASSERT_EQ(a.result, exchange_result::answer) << a.out;
  EXPECT_EQ(a.reply, (std::vector<uint8_t>{0x07, 0x49, 0x06, 0x01, 0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_NE(a.out.find("OBD2: ECU 0x7E8 response pending (NRC=0x78) [2]"), std::string::npos) << a.out;
  sim_->command("vanish");  // a marker: every line before it has been read once it shows
  ASSERT_TRUE(sim_->wait_line("ecu-sim: absent"));
  const std::vector<std::string>& lines = sim_->lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ecu-sim: request 7DF 02 09 06 00 00 00 00 00"), 1)
      << "never asked again";
}

TEST_F(EcuSimOverStandIn, DelaysAndSilenceByRequest) {
  start_sim(one_ecu(R"("pids": {"0C": "1A F8", "0D": "32"}, "delays_ms": {"01 0C": 250},
                       "vin": "1HGCM82633A004352", "silent_services": ["09"])"));
  EXPECT_EQ(ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE).result, exchange_result::answer);
  // This must come before the DTC read of the same PID: that one waits long enough to be answered,
  // and an ECU known to take 250 ms would be given more time for its live requests too.
  EXPECT_EQ(ask(1, {0x02, 0x01, 0x0C}, REQ_KIND_LIVE).result, exchange_result::no_answer) << "250 ms late";
  EXPECT_EQ(ask(1, {0x02, 0x01, 0x0C}, REQ_KIND_DTC_READ).result, exchange_result::answer);
  EXPECT_EQ(ask(1, {0x02, 0x09, 0x02}, REQ_KIND_VEHICLE_INFO).result, exchange_result::no_answer) << "no service 09";
}

// Noise on 0x7E9 and error frames while the vehicle is away.
TEST_F(EcuSimOverStandIn, NoiseAndErrorFramesWhileAbsent) {
  // 0x7E9 lies within the agent socket's 0x7E8 to 0x7EF filter, so noise would reach this socket
  // if it were sent.
  start_sim(R"({"present": false, "error_frames": {"every_ms": 20, "when": "absent"},
               "noise": {"id": "0x7E9", "every_ms": 10, "seed": 3}, "ecus": [{}]})");
  // Error frames come every 20 ms and noise would come every 10 ms, so by the third error frame
  // noise should have shown up if there were any. The limit of 200 frames ends the loop whatever
  // arrives.
  int noise = 0, errors = 0;
  can_frame frame;
  // CAN_ERR_TX_TIMEOUT is in the agent socket's error mask.
  for (int i = 0; i < 200 && (errors < 3 || noise > 0); ++i) {
    if (!receive_within(can_cfg[0].socket_fd, PEER_WAIT_MS, &frame)) break;
    if (frame.can_id & CAN_ERR_FLAG) ++errors;
    else if (frame.can_id == 0x7E9) ++noise;
  }
  EXPECT_GE(errors, 3);
  EXPECT_EQ(noise, 0) << "no noise while the vehicle is away";
  sim_->command("appear");
  ASSERT_TRUE(sim_->wait_line("ecu-sim: present"));
  for (int i = 0; i < 200 && noise < 3; ++i) {
    if (!receive_within(can_cfg[0].socket_fd, PEER_WAIT_MS, &frame)) break;
    if (frame.can_id == 0x7E9) ++noise;
  }
  EXPECT_GE(noise, 3);
}

TEST_F(EcuSimOverStandIn, VehicleVanishesAndComesBack) {
  start_sim(one_ecu(R"("pids": {"0D": "32"})"));
  EXPECT_EQ(ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE).result, exchange_result::answer);
  // Leaving goes by command and coming back by signal, so both ways of control are exercised.
  sim_->command("vanish");
  ASSERT_TRUE(sim_->wait_line("ecu-sim: absent"));
  EXPECT_EQ(ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE).result, exchange_result::no_answer);
  sim_->signal(SIGUSR2);
  ASSERT_TRUE(sim_->wait_line("ecu-sim: present"));
  EXPECT_EQ(ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE).result, exchange_result::answer);
}

TEST_F(EcuSimOverStandIn, ReloadChangesTheVehicle) {
  start_sim(one_ecu(R"("pids": {"0D": "32"})"));
  // The file has to be rewritten before the signal, since the reload reads it. Asking before the
  // "reloaded" line could still get the old 0x32.
  sim_->write_scenario(one_ecu(R"("pids": {"0D": "50"})"));
  sim_->signal(SIGHUP);
  ASSERT_TRUE(sim_->wait_line("ecu-sim: reloaded"));
  answer a = ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE);
  ASSERT_EQ(a.result, exchange_result::answer);
  EXPECT_EQ(a.reply[3], 0x50);
}

TEST_F(EcuSimOverStandIn, SeveralEcusAnswerOneFunctionalRequest) {
  start_sim(R"({"ecus": [{"name": "engine", "pids": {"0D": "32"}},
                        {"name": "gearbox", "response_id": "0x7E9", "delay_ms": 20, "pids": {"0D": "31"}}]})");
  answer first = ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE);
  ASSERT_EQ(first.result, exchange_result::answer);
  EXPECT_EQ(first.reply[3], 0x32);
  // The exchange returns the first answer, and the second is read straight from the agent's
  // socket. The gearbox's 20 ms delay fixes which of them comes first.
  can_frame second;
  ASSERT_TRUE(receive_within(can_cfg[0].socket_fd, PEER_WAIT_MS, &second));
  EXPECT_EQ(second.can_id, 0x7E9u);
  EXPECT_EQ(second.data[3], 0x31);
}

TEST_F(EcuSimOverStandIn, ErrorFrameBeforeTheAnswerIsSkipped) {
  start_sim(one_ecu(R"("error_frame_before_answer": true, "pids": {"0D": "32"})"));
  agent_log_set_debug(true);  // the frame dump shows what arrived first
  answer a = ask(1, {0x02, 0x01, 0x0D}, REQ_KIND_LIVE);
  // Switched off before the ASSERT, which leaves the test at once when it fails and would keep
  // debug output on for later tests.
  agent_log_set_debug(false);
  ASSERT_EQ(a.result, exchange_result::answer);
  EXPECT_EQ(a.reply[1], 0x41);
  EXPECT_NE(a.out.find("response : \n[ 00 ] [ 00 ]"), std::string::npos) << "the error frame arrived first";
}

// The test plays the tester: block size 1 means one consecutive frames, then
// the ECU waits for the next flow control and drops the answer without it.
TEST_F(EcuSimOverStandIn, HonoursTheBlockSize) {
  start_sim(one_ecu(R"("vin": "1HGCM82633A004352", "pids": {"0D": "32"})"));
  int tester = vcan_attach("can0");
  ASSERT_GE(tester, 0);
  ASSERT_TRUE(vcan_send_frame(tester, make_frame(0x7E0, {0x02, 0x09, 0x02, 0, 0, 0, 0, 0})));
  can_frame frame;
  ASSERT_TRUE(receive_within(tester, PEER_WAIT_MS, &frame));
  // 0x10 marks a first frame, and its low four bits are the upper part of the length, zero for 20
  // bytes.
  EXPECT_EQ(frame.data[0], 0x10);
  // Flow control: 0x30 lets the ECU continue, 0x01 is the block size and 0x02 asks for 2 ms
  // between frames.
  ASSERT_TRUE(vcan_send_frame(tester, make_frame(0x7E0, {0x30, 0x01, 0x02, 0, 0, 0, 0, 0})));
  ASSERT_TRUE(sim_->wait_line("ecu-sim: ecu1 got no flow control, answer dropped"))
      << testing::PrintToString(sim_->lines());
  // A short request after the drop serves as an end mark: its answer starts with 0x03. What was
  // queued before it is the rest of the VIN answer, just 0x21; a 0x22 would mean the ECU ran past
  // its block.
  ASSERT_TRUE(vcan_send_frame(tester, make_frame(0x7E0, {0x02, 0x01, 0x0D, 0, 0, 0, 0, 0})));
  std::vector<uint8_t> pci;
  while (receive_within(tester, PEER_WAIT_MS, &frame) && frame.data[0] != 0x03) pci.push_back(frame.data[0]);
  EXPECT_EQ(pci, (std::vector<uint8_t>{0x21})) << "one frame per block of one, then nothing";
  close(tester);
}

// "XY" is not hexadecimal. In the second text "pids" is valid, so the refusal must come from
// "supported_pids".
TEST(EcuSimScenario, BrokenScenarioIsRefused) {
  for (const char* text : {R"({"ecus": [{"pids": {"XY": "12"}}]})",
                           R"({"ecus": [{"pids": {"0C": "1A F8"}, "supported_pids": ["0C", "XY"]}]})"}) {
    sim_process sim(text);
    EXPECT_FALSE(sim.start()) << text;
  }
}

}  // namespace
