// Trouble codes as the vehicle sends them: every system's codes, and answers
// that break off or repeat a frame on the way.
#include <gtest/gtest.h>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

const std::string STORED_ONLY = R"({"STRDTC": 1, "PNDDTC": 0, "PRMDTC": 0})";

std::string stored_reply(const std::string& codes) {
  return R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[)" + codes + R"(],"PNDDTC":[],"PRMDTC":[]}})";
}

class TroubleCodeAnswers : public ObdScenario {
 protected:
  int requests(const std::string& bytes) { return ecu_.count_lines("request 7DF " + bytes); }
};

// Chassis, body, network and manufacturer (P3xxx) codes are shown as well.
TEST_F(TroubleCodeAnswers, CodesOfEverySystemAreReported) {
  start_and_settle(config_json(500000, {"ENGRPM"}),
                   vehicle_json({{"stored_dtcs", R"(["C0123", "B0100", "P3000", "U0100", "P0133"])"},
                                 {"pending_dtcs", "[]"},
                                 {"permanent_dtcs", "[]"}}));
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(
      R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["C0123","B0100","P3000","U0100","P0133"],"PNDDTC":[],"PRMDTC":[]}})",
      1, 15s));
}

// An answer of three frames: first frame and two consecutive frames.
const std::string EIGHT_CODES =
    R"(["P0101", "P0102", "P0103", "P0104", "P0105", "P0106", "P0107", "P0108"])";
const std::string EIGHT_SHOWN = R"("P0101","P0102","P0103","P0104","P0105","P0106","P0107","P0108")";

// A consecutive frame sent twice breaks the answer's sequence: the agent asks
// once more and shows the whole list.
TEST_F(TroubleCodeAnswers, RepeatedConsecutiveFrameIsAskedForOnceMore) {
  start_and_settle(config_json(500000, {"ENGRPM"}, STORED_ONLY),
                   vehicle_json({{"stored_dtcs", EIGHT_CODES},
                                 {"faults", R"([{"kind": "repeat_consecutive", "service": "03", "count": 1}])"}}));
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(stored_reply(EIGHT_SHOWN), 1, 15s));
  EXPECT_EQ(requests("01 03 "), 2);
  EXPECT_EQ(ecu_.count_lines("ecu-sim: engine repeats a consecutive frame"), 1);
  EXPECT_EQ(count(status(protocol::ST_NORES, 1, 1)), 0);
}

// Broken twice in a row: no list that looks complete, "NORES" (and the
// command's next execution gets the whole list).
TEST_F(TroubleCodeAnswers, AnswerBrokenTwiceIsNoresNeverAShortList) {
  start_and_settle(config_json(500000, {"ENGRPM"}, STORED_ONLY),
                   vehicle_json({{"stored_dtcs", EIGHT_CODES},
                                 {"faults", R"([{"kind": "interrupt", "service": "03", "count": 2}])"}}));
  size_t from = replies().size();
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_sequence({status(protocol::ST_NORES, 1, 1), stored_reply(EIGHT_SHOWN)}, from, 20s));
  EXPECT_EQ(requests("01 03 "), 3);
  for (const std::string& p : replies()) {
    if (p.rfind(R"({"TYP":1,"CMD":1,"DATA")", 0) == 0) {
      EXPECT_EQ(p, stored_reply(EIGHT_SHOWN));
    }
  }
}

}  // namespace
