// The readiness and freeze-frame services against an ECU on the agent's sockets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/ground/ecu_list.h"
#include "agent/obd/freeze_frame.h"
#include "agent/obd/pid_answer.h"
#include "agent/obd/readiness.h"
#include "fake_ecu.h"

namespace {

// Lists one ECU of mode 1. TearDown resets the count but not the entries, so a test that sets
// response_id must put it back itself.
class OneEcu : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ecu_list[0].mode = 1;
    g_ecu_count = 1;
  }
  void TearDown() override { g_ecu_count = 0; }
};

using InspectionServices = OneEcu;

// A request holds the length, the service and the PID; the answers given here begin with the
// service byte, without a length. 0x7F marks a refusal: 0x11 for an unsupported service, 0x12 for
// an unsupported PID.
EcuAnswer readiness_answers(const std::vector<uint8_t>& request) {
  if (request[1] != 0x01) return EcuAnswer{{0x7F, request[1], 0x11}};
  switch (request[2]) {
    // 0x82 is the lamp bit plus 2 codes. In 0x07 the three continuous monitors are supported and
    // bit 3 is clear, which means spark ignition. 0x65 lists the supported monitors, and 0x24 has
    // bits 2 and 5 set: EVAP and O2S not complete.
    case 0x01: return EcuAnswer{{0x41, 0x01, 0x82, 0x07, 0x65, 0x24}};  // O2S and EVAP incomplete
    // For this drive cycle 0x04 leaves just EVAP incomplete, so O2S differs between CLR and DRV.
    case 0x41: return EcuAnswer{{0x41, 0x41, 0x00, 0x07, 0x65, 0x04}};
    // 0x007B is 123 for DISMIL; in the next answer 0x0100 is 256 for TMIL. The refused 0x4E and
    // the silent 0x31 both end up as "--".
    case 0x21: return EcuAnswer{{0x41, 0x21, 0x00, 0x7B}};
    case 0x4D: return EcuAnswer{{0x41, 0x4D, 0x01, 0x00}};
    case 0x4E: return EcuAnswer{{0x7F, 0x01, 0x12}};
    default: return silence();  // 31
  }
}

TEST_F(InspectionServices, ReadinessAsksSixPidsAndMergesThem) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& request) { return readiness_answers(request); });
  ASSERT_NE(handle_readiness_command(), nullptr);
  std::string text = readiness_json;
  EXPECT_NE(text.find("\"MIL\":1,\"DTCCNT\":2,\"IGN\":\"spark\",\"ECUCNT\":1,\"DRVCYC\":1"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("{\"ID\":\"EVAP\",\"CLR\":\"incomplete\",\"DRV\":\"incomplete\"}"), std::string::npos);
  EXPECT_NE(text.find("{\"ID\":\"O2S\",\"CLR\":\"incomplete\",\"DRV\":\"complete\"}"), std::string::npos);
  EXPECT_NE(text.find("\"DISMIL\":123,\"DISCLR\":\"--\",\"TMIL\":256,\"TCLR\":\"--\"}}"), std::string::npos);
  std::vector<uint8_t> asked;
  for (const SeenRequest& r : ecu.requests()) {
    EXPECT_EQ(r.data[0], 0x02);
    asked.push_back(r.data[2]);
  }
  EXPECT_EQ(asked, (std::vector<uint8_t>{0x01, 0x41, 0x21, 0x31, 0x4D, 0x4E}));
}

// The answer is positive and long enough, but names PID 0x0C. Taking it would turn engine speed
// bytes into monitor states.
TEST_F(InspectionServices, ReadinessAnswerForAnotherPidIsNoAnswer) {
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x41, 0x0C, 0x1A, 0xF8, 0x00}}; });
  EXPECT_EQ(handle_readiness_command(), nullptr);
  EXPECT_STREQ(readiness_json, "");
  EXPECT_EQ(ecu.requests().size(), 2u);  // 01 and 41, then nothing more is asked of it
}

TEST_F(InspectionServices, ReadinessOfTwoListedEcusIsMerged) {
  g_ecu_list[1].mode = 2;
  g_ecu_count = 2;
  FakeEcu ecu([](int mode, const std::vector<uint8_t>& request) {
    if (mode == 1) return readiness_answers(request);
    // 0x81 adds one code to the 2 of the other ECU, giving 3. CAT is complete there and incomplete
    // here, and one incomplete ECU is enough for the merged CLR. This ECU is silent on 0x41, so
    // DRV comes from the other one.
    if (request[2] == 0x01) return EcuAnswer{{0x41, 0x01, 0x81, 0x04, 0x01, 0x01}};  // CAT incomplete
    return silence();
  });
  ASSERT_NE(handle_readiness_command(), nullptr);
  std::string text = readiness_json;
  EXPECT_NE(text.find("\"MIL\":1,\"DTCCNT\":3,\"IGN\":\"spark\",\"ECUCNT\":2"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"ID\":\"CAT\",\"CLR\":\"incomplete\",\"DRV\":\"complete\"}"), std::string::npos);
}

// A freeze-frame request has a fourth byte, the frame number, and the answer repeats it after the
// PID. Anything but a request for frame 0 is refused.
EcuAnswer frame_answers(const std::vector<uint8_t>& request) {
  if (request[0] != 0x03 || request[1] != 0x02 || request[3] != 0x00) return EcuAnswer{{0x7F, 0x02, 0x12}};
  switch (request[2]) {
    case 0x02: return EcuAnswer{{0x42, 0x02, 0x00, 0x04, 0x20}};
    // 0x48 has bits 6 and 3 set for 02 and 05, and 0x18 gives 0C and 0D. The last bit is clear, so
    // no bitmap at 0x20 is asked for.
    case 0x00: return EcuAnswer{{0x42, 0x00, 0x00, 0x48, 0x18, 0x00, 0x00}};  // 02, 05, 0C, 0D
    case 0x05: return EcuAnswer{{0x42, 0x05, 0x00, 0x7B}};
    // 0x0CB2 is 3250, and 3250 / 4 = 812.5.
    case 0x0C: return EcuAnswer{{0x42, 0x0C, 0x00, 0x0C, 0xB2}};
    case 0x0D: return EcuAnswer{{0x42, 0x0D, 0x01, 0x20}};  // frame 1: not the frame asked for
    default: return silence();
  }
}

// Engine on 0x7E8 and transmission on 0x7E9 answer one functional request.
TEST_F(InspectionServices, TwoEcusOfOneModeAnswerOneRequestAndAreMerged) {
  g_ecu_list[0] = {1, 0x7E8};
  g_ecu_list[1] = {1, 0x7E9};
  g_ecu_count = 2;
  FakeEcu ecu(FakeEcu::Responders([](int, const std::vector<uint8_t>& request) {
    EcuAnswer engine = readiness_answers(request);
    engine.from = 0x7E8;
    // 0x44 has bit 2 set for components supported and bit 6 for not complete, which makes the
    // merged CCM incomplete. 0x81 brings the code count to 2 + 1 = 3.
    EcuAnswer transmission = request[2] == 0x01 ? EcuAnswer{{0x41, 0x01, 0x81, 0x44, 0x01, 0x00}} : silence();
    transmission.from = 0x7E9;
    // The second answer arrives after the first, so reading must go on once one ECU has answered.
    transmission.delay = std::chrono::milliseconds(3);
    return std::vector<EcuAnswer>{engine, transmission};
  }));
  ASSERT_NE(handle_readiness_command(), nullptr);
  std::string text = readiness_json;
  EXPECT_NE(text.find("\"MIL\":1,\"DTCCNT\":3,\"IGN\":\"spark\",\"ECUCNT\":2"), std::string::npos) << text;
  // Components: complete in the engine, not complete in the transmission.
  EXPECT_NE(text.find("{\"ID\":\"CCM\",\"CLR\":\"incomplete\",\"DRV\":\"complete\"}"), std::string::npos) << text;
  EXPECT_EQ(ecu.requests().size(), 6u);  // one request per PID for both
  // SetUp writes just the mode of entry 0, so these IDs would otherwise stay for later tests,
  // whose answers name no sender.
  g_ecu_list[0].response_id = 0;
  g_ecu_list[1].response_id = 0;
}

TEST_F(InspectionServices, EachEcuGivesItsOwnFreezeFrame) {
  g_ecu_list[0] = {1, 0x7E8};
  g_ecu_list[1] = {1, 0x7E9};
  g_ecu_count = 2;
  FakeEcu ecu(FakeEcu::Responders([](int, const std::vector<uint8_t>& request) {
    EcuAnswer engine = frame_answers(request);
    engine.from = 0x7E8;
    // 0x07 0x30 is P0730. The bitmap 0x40 marks PID 02 alone, which is the code itself and not a
    // value, so this frame has empty VALUES.
    EcuAnswer transmission = request[2] == 0x02 ? EcuAnswer{{0x42, 0x02, 0x00, 0x07, 0x30}}
                             : request[2] == 0x00 ? EcuAnswer{{0x42, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}}
                                                  : silence();
    transmission.from = 0x7E9;
    transmission.delay = std::chrono::milliseconds(3);
    return std::vector<EcuAnswer>{engine, transmission};
  }));
  ASSERT_NE(handle_freeze_frame_command(), nullptr);
  EXPECT_STREQ(freeze_frame_json,
               "{\"TYP\":1,\"CMD\":6,\"DATA\":{\"FRAMES\":[{\"DTC\":\"P0420\",\"VALUES\":"
               "{\"COLTMP\":83,\"ENGRPM\":812.5}},{\"DTC\":\"P0730\",\"VALUES\":{}}]}}");
  g_ecu_list[0].response_id = 0;
  g_ecu_list[1].response_id = 0;
}

// The code comes first because without one nothing more is asked. PID 02 is in the bitmap but is
// not asked again as a value. 0D is asked, yet its answer names frame 1 and is left out of the
// reply.
TEST_F(InspectionServices, FreezeFrameReadsTheCodeTheBitmapAndEachCataloguePid) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& request) { return frame_answers(request); });
  ASSERT_NE(handle_freeze_frame_command(), nullptr);
  EXPECT_STREQ(freeze_frame_json,
               "{\"TYP\":1,\"CMD\":6,\"DATA\":{\"FRAMES\":[{\"DTC\":\"P0420\",\"VALUES\":"
               "{\"COLTMP\":83,\"ENGRPM\":812.5}}]}}");
  std::vector<uint8_t> asked;
  for (const SeenRequest& r : ecu.requests()) asked.push_back(r.data[2]);
  EXPECT_EQ(asked, (std::vector<uint8_t>{0x02, 0x00, 0x05, 0x0C, 0x0D}));  // catalogue order
}

// Zero code bytes are a valid answer saying that nothing is stored, so there is a reply with an
// empty list. Silence or a refusal gives nullptr instead, as the next test checks.
TEST_F(InspectionServices, NoStoredFrameGivesAnEmptyList) {
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x42, 0x02, 0x00, 0x00, 0x00}}; });
  ASSERT_NE(handle_freeze_frame_command(), nullptr);
  EXPECT_STREQ(freeze_frame_json, "{\"TYP\":1,\"CMD\":6,\"DATA\":{\"FRAMES\":[]}}");
  EXPECT_EQ(ecu.requests().size(), 1u);
}

TEST_F(InspectionServices, SilentOrRefusingEcuGivesNoFreezeFrameText) {
  FakeEcu ecu([](int, const std::vector<uint8_t>& request) {
    return request[1] == 0x02 ? EcuAnswer{{0x7F, 0x02, 0x11}} : silence();
  });
  EXPECT_EQ(handle_freeze_frame_command(), nullptr);
  EXPECT_STREQ(freeze_frame_json, "");
}

// The length byte counts what follows it, so bytes beyond it are fill. Service 0x01 has two bytes
// before the data and service 0x02 three: lengths 4 and 5 both leave 2 data bytes.
struct AnswerCase {
  std::vector<uint8_t> reply;  // as the exchange leaves it: length byte first
  uint8_t service, pid;
  bool taken;
  std::vector<uint8_t> data;
};

class PidAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PidAnswer, OnlyThePositiveAnswerToThePidAsked) {
  const AnswerCase& c = GetParam();
  uint8_t data[PID_DATA_SIZE];
  size_t len = 99;
  EXPECT_EQ(pid_answer_data(c.reply.data(), c.reply.size(), c.service, c.pid, data, sizeof data, &len), c.taken);
  // data and len are looked at just when the answer was taken; for a refused one an empty vector
  // is compared, since data was never initialised here.
  EXPECT_EQ(std::vector<uint8_t>(data, data + (c.taken ? len : 0)), c.data);
}

// The refused replies each break one condition: the PID, the service byte, the frame number, or
// having data at all. The service byte of a positive answer is the request's plus 0x40, so 0x41
// does not answer service 0x02.
INSTANTIATE_TEST_SUITE_P(
    Replies, PidAnswer,
    ::testing::Values(
        AnswerCase{{0x04, 0x41, 0x0C, 0x1A, 0xF8, 0xAA, 0xAA, 0xAA}, 0x01, 0x0C, true, {0x1A, 0xF8}},  // fill left off
        AnswerCase{{0x04, 0x41, 0x0D, 0x1A, 0xF8}, 0x01, 0x0C, false, {}},                       // another PID
        AnswerCase{{0x03, 0x7F, 0x01, 0x12}, 0x01, 0x01, false, {}},                             // refusal
        AnswerCase{{0x02, 0x41, 0x01}, 0x01, 0x01, false, {}},                                   // no data
        AnswerCase{{0x05, 0x42, 0x02, 0x00, 0x04, 0x20, 0x00, 0x00}, 0x02, 0x02, true, {0x04, 0x20}},
        AnswerCase{{0x05, 0x42, 0x02, 0x01, 0x04, 0x20}, 0x02, 0x02, false, {}},                 // frame 1
        AnswerCase{{0x05, 0x41, 0x02, 0x00, 0x04, 0x20}, 0x02, 0x02, false, {}}));               // service 01

}  // namespace
