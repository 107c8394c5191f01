// A vehicle of two ECUs answering every functional request: an engine ECU
// (0x7E8) and a transmission ECU (0x7E9) a few ms later, each with its own
// values, identification and trouble codes.
#include <gtest/gtest.h>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

// Answers the same PIDs as the engine with values of its own, and reports a
// code of its own besides one the engine reports too.
std::string transmission(const std::string& clear = R"({"busy": 0, "answer": "positive"})") {
  return R"({"name": "transmission", "response_id": "0x7E9", "delay_ms": 3,
             "calibration_id": "TCM*20471133", "cvn": "5E 2A 90 0C", "ecu_name": "TCM-TransmissionCtl",
             "pids": {"0C": "03 20", "0D": "05", "05": "50", "04": "FF"},
             "stored_dtcs": ["P0730", "P0420"], "pending_dtcs": ["P0730"], "permanent_dtcs": [],
             "clear": )" + clear + "}";
}

class SeveralEcus : public ObdScenario {
 protected:
  int requests(const std::string& bytes) { return ecu_.count_lines("request 7DF " + bytes); }
};

TEST_F(SeveralEcus, EngineAndTransmissionEachGiveTheirOwn) {
  start_and_settle(config_json(500000, {"ENGRPM", "SPD", "COLTMP", "ENGLD"}),
                   vehicle_of({engine_ecu_json(), transmission()}));
  EXPECT_TRUE(agent_.wait_for_line("OBD2_INFO : ECU 0x7E8 answers (primary)"));
  EXPECT_TRUE(agent_.wait_for_line("OBD2_INFO : ECU 0x7E9 answers"));
  // ecu_info.json describes the engine ECU as if it were alone, then the
  // transmission under OTHER_ECUS, and is in place when "SAVSUC" arrives.
  ecu_info with_others = scanned_vehicle(500000);
  with_others.others = {{"0x7E9", "N/A", "TCM*20471133", "5E2A900C", "TCM-TransmissionCtl"}};
  EXPECT_EQ(ecu_info_file(), with_others.text());

  // Live values are the engine's, every one of them, pass after pass.
  send(protocol::CMD_LIVE);
  const std::string& expected = ENGINE_LIVE_REPLY;
  ASSERT_TRUE(wait_for_count(expected, 3, 15s));
  send(protocol::CMD_IDLE);
  for (const std::string& p : replies()) {
    if (is_live_reply(p)) {
      EXPECT_EQ(p, expected);
    }
  }

  // Both ECUs' codes in one reply, each code once, each kind asked once.
  size_t from = replies().size();
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_reply(
      [](const std::string& p) { return p.rfind(R"({"TYP":1,"CMD":1,"DATA")", 0) == 0; }, from, 15s));
  EXPECT_EQ(count(dtc_reply(R"("P0133","P0420","P0730")", R"("P0420","P0730")", R"("P0300")")), 1)
      << testing::PrintToString(replies());
  EXPECT_EQ(requests("01 03 "), 1);
  EXPECT_EQ(requests("01 07 "), 1);
  EXPECT_EQ(requests("01 0A "), 1);

  // One clear, confirmed by both.
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_DTC_CLEARED, 4, 0), 1, 15s));
  EXPECT_EQ(requests("01 04 "), 1);
  EXPECT_GE(agent_.count_lines("OBD2: ECU 0x7E9 confirmed the clearing."), 1);
}

// The engine confirms, the transmission refuses: the clear failed.
TEST_F(SeveralEcus, OneEcuRefusingTheClearFailsIt) {
  start_and_settle(config_json(500000, {"ENGRPM"}),
                   vehicle_of({engine_ecu_json(), transmission(R"({"busy": 0, "answer": "0x22"})")}));
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(wait_for_count(R"({"TYP":1,"CMD":4,"ERROR":1,"DATA":{"msg":"NORES","NRC":34}})", 4, 20s));
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : NO COMMUNICATION WITH ECU."));
  EXPECT_EQ(count(status(protocol::ST_DTC_CLEARED, 4, 0)), 0);
}

}  // namespace
