// The simulator's freeze frame (service 02) and monitor status (PIDs 01, 41),
// asked through the agent's exchange over the stand-in.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "sim_fixture.h"

namespace {

// Fixes the addressing mode to 1 and defaults to the live kind. The using declaration is needed
// because an ask declared here hides the base class's, which the shorter one calls.
class SimInspection : public SimOverStandIn {
 protected:
  using SimOverStandIn::ask;
  answer ask(std::vector<uint8_t> request, int kind = REQ_KIND_LIVE) {
    return ask(1, std::move(request), kind);
  }
};

// In PID 01 the first byte, 0x81, is the lamp bit 0x80 plus a count of one code. The freeze frame
// has its own PID values, apart from the live ones.
const char* const FRAME_ECU =
    R"({"ecus": [{"stored_dtcs": ["P0420"], "pids": {"01": "81 07 65 24", "41": "00 07 65 04"},
        "freeze_frame": {"code": "P0420", "pids": {"05": "7B", "0C": "0C B2", "0D": "2A"}}}]})";

TEST_F(SimInspection, FreezeFrameCodeBitmapAndValues) {
  start_sim(FRAME_ECU);
  // Service 02 takes a frame number after the PID, so these requests are three bytes long and the
  // answers repeat that number before the data.
  answer code = ask({0x03, 0x02, 0x02, 0x00});
  ASSERT_EQ(code.result, exchange_result::answer);
  EXPECT_EQ(code.reply, (std::vector<uint8_t>{0x05, 0x42, 0x02, 0x00, 0x04, 0x20, 0x00, 0x00}));
  answer bitmap = ask({0x03, 0x02, 0x00, 0x00});
  ASSERT_EQ(bitmap.result, exchange_result::answer);  // 02, 05, 0C, 0D
  // 02 and 05 give 0x40 + 0x08, 0C and 0D give 0x10 + 0x08. PID 02, the code that stored the
  // frame, is reported although the scenario does not list it among the frame's PIDs.
  EXPECT_EQ(bitmap.reply, (std::vector<uint8_t>{0x07, 0x42, 0x00, 0x00, 0x48, 0x18, 0x00, 0x00}));
  answer rpm = ask({0x03, 0x02, 0x0C, 0x00});
  ASSERT_EQ(rpm.result, exchange_result::answer);
  EXPECT_EQ(rpm.reply, (std::vector<uint8_t>{0x05, 0x42, 0x0C, 0x00, 0x0C, 0xB2, 0x00, 0x00}));
  EXPECT_EQ(ask({0x03, 0x02, 0x0C, 0x01}).result, exchange_result::no_answer) << "only frame 0 is stored";
  EXPECT_EQ(ask({0x03, 0x02, 0x0B, 0x00}).result, exchange_result::no_answer) << "a PID the frame does not hold";
}

TEST_F(SimInspection, ClearingEmptiesTheFrameAndResetsTheMonitors) {
  start_sim(FRAME_ECU);
  ASSERT_EQ(ask({0x01, 0x04}, REQ_KIND_DTC_CLEAR).result, exchange_result::answer);
  answer code = ask({0x03, 0x02, 0x02, 0x00});
  ASSERT_EQ(code.result, exchange_result::answer);
  // After clearing, PID 02 is still answered, with code 00 00 for "no frame stored", so its bit
  // 0x40 is the one left in the bitmap below.
  EXPECT_EQ(code.reply, (std::vector<uint8_t>{0x05, 0x42, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));
  answer bitmap = ask({0x03, 0x02, 0x00, 0x00});
  ASSERT_EQ(bitmap.result, exchange_result::answer);
  EXPECT_EQ(bitmap.reply, (std::vector<uint8_t>{0x07, 0x42, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}));
  answer since_clear = ask({0x02, 0x01, 0x01});
  ASSERT_EQ(since_clear.result, exchange_result::answer);  // lamp off, no codes, every supported monitor not complete
  // Derived from 81 07 65 24: the first byte drops to 00, the supported monitors 7 are copied into
  // the upper half as not complete (07 to 77), and the last byte becomes equal to the supported
  // mask 65. PID 41 goes from 00 07 65 04 to the same values.
  EXPECT_EQ(since_clear.reply, (std::vector<uint8_t>{0x06, 0x41, 0x01, 0x00, 0x77, 0x65, 0x65, 0x00}));
  answer cycle = ask({0x02, 0x01, 0x41});
  ASSERT_EQ(cycle.result, exchange_result::answer);
  EXPECT_EQ(cycle.reply, (std::vector<uint8_t>{0x06, 0x41, 0x41, 0x00, 0x77, 0x65, 0x65, 0x00}));
}

TEST_F(SimInspection, DemoVehicleWithTheLitLampLoads) {
  std::ifstream file(std::string(OBD_SOURCE_DIR) + "/tools/ecu-sim/scenarios/mil.json");
  std::stringstream text;
  text << file.rdbuf();
  // A scenario file that cannot be opened yields empty text, so it is reported here and not as a
  // simulator that failed to start.
  ASSERT_FALSE(text.str().empty());
  start_sim(text.str());
  answer status = ask({0x02, 0x01, 0x01});
  ASSERT_EQ(status.result, exchange_result::answer);
  // The engine answers first; the transmission's answer follows it.
  EXPECT_EQ(status.reply, (std::vector<uint8_t>{0x06, 0x41, 0x01, 0x82, 0x07, 0x65, 0x24, 0x00}));
}

TEST_F(SimInspection, EcuWithoutAFreezeFrameDoesNotKnowTheService) {
  // With "unsupported_nrc" set, an unknown service gets a refusal that can be checked; a plain
  // missing answer would not tell it from a lost request.
  start_sim(R"({"ecus": [{"pids": {"0C": "1A F8"}, "unsupported_nrc": "0x12"}]})");
  answer code = ask({0x03, 0x02, 0x02, 0x00});
  ASSERT_EQ(code.result, exchange_result::refusal);
  EXPECT_EQ(code.reply[1], 0x7F);
  EXPECT_EQ(code.reply[2], 0x02);
}

TEST_F(SimInspection, SeveralPidsGetOneAnswerUnlessTheEcuTakesOneARequest) {
  start_sim(R"({"ecus": [{"pids": {"0C": "1A F8", "0D": "28", "05": "7B"}}]})");
  answer both = ask({0x04, 0x01, 0x0C, 0x0A, 0x0D});  // 0A is not there
  ASSERT_EQ(both.result, exchange_result::answer);
  // One 41 is followed by each known PID with its value, and 0A is left out without a refusal: 41
  // 0C 1A F8 0D 28 is 6 bytes.
  EXPECT_EQ(both.reply, (std::vector<uint8_t>{0x06, 0x41, 0x0C, 0x1A, 0xF8, 0x0D, 0x28, 0x00}));
  sim_->write_scenario(R"({"ecus": [{"multi_pid": false, "pids": {"0C": "1A F8", "0D": "28"}}]})");
  sim_->signal(SIGHUP);
  ASSERT_TRUE(sim_->wait_line("ecu-sim: reloaded"));
  answer refused = ask({0x03, 0x01, 0x0C, 0x0D});
  EXPECT_EQ(refused.result, exchange_result::refusal);
  EXPECT_EQ(refused.reply[3], 0x12);
  // The same PID asked alone still works, so the refusal was about the number of PIDs.
  EXPECT_EQ(ask({0x02, 0x01, 0x0C}).result, exchange_result::answer);
}

TEST(SimInspectionScenario, FreezeFrameWithoutACodeIsRefused) {
  // The frame's PIDs are valid, so the missing "code" is what stops the simulator from starting.
  sim_process sim(R"({"ecus": [{"freeze_frame": {"pids": {"05": "7B"}}}]})");
  EXPECT_FALSE(sim.start());
}

}  // namespace
