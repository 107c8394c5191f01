// What a technician asks first, on a running agent: the lamp, readiness for
// inspection and the freeze frame of the stored code.
#include <gtest/gtest.h>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

const std::vector<std::string> SENSORS = {"ENGRPM"};

// Spark ignition, lamp on with two codes; evap system and oxygen sensor not
// complete since the clear, evap not complete this drive cycle.
const members INSPECTED = {
    {"pids", R"({"01": "82 07 65 24", "41": "00 07 65 04", "21": "00 2A", "31": "04 D2",
                 "4D": "00 3C", "4E": "01 F4", "05": "7B", "0C": "1A F8"})"},
    {"freeze_frame", R"({"code": "P0420", "pids": {"05": "7B", "0C": "0C B2", "0D": "2A", "A6": "01 02"}})"},
    {"clear", R"({"busy": 0, "answer": "positive"})"},
};

class ObdInspection : public ObdScenario {
 protected:
  int requests(const std::string& bytes) { return ecu_.count_lines("request 7DF " + bytes); }
};

TEST_F(ObdInspection, ReadinessOfALitLampAndTwoIncompleteMonitors) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json(INSPECTED));
  const std::vector<std::string> asked = {"01", "41", "21", "31", "4D", "4E"};
  std::vector<int> before;  // the start-up's probe asks the catalogue's PIDs too
  for (const std::string& pid : asked) before.push_back(requests("02 01 " + pid + " "));
  send(protocol::CMD_READINESS);
  const std::string expected =
      R"({"TYP":1,"CMD":5,"DATA":{"MIL":1,"DTCCNT":2,"IGN":"spark","ECUCNT":1,"DRVCYC":1,"MON":[)"
      R"({"ID":"MISFIRE","CLR":"complete","DRV":"complete"},)"
      R"({"ID":"FUEL","CLR":"complete","DRV":"complete"},)"
      R"({"ID":"CCM","CLR":"complete","DRV":"complete"},)"
      R"({"ID":"CAT","CLR":"complete","DRV":"complete"},)"
      R"({"ID":"HCAT","CLR":"unsupported","DRV":"unsupported"},)"
      R"({"ID":"EVAP","CLR":"incomplete","DRV":"incomplete"},)"
      R"({"ID":"AIR","CLR":"unsupported","DRV":"unsupported"},)"
      R"({"ID":"ACRF","CLR":"unsupported","DRV":"unsupported"},)"
      R"({"ID":"O2S","CLR":"incomplete","DRV":"complete"},)"
      R"({"ID":"O2SHTR","CLR":"complete","DRV":"complete"},)"
      R"({"ID":"EGR","CLR":"unsupported","DRV":"unsupported"}],)"
      R"("DISMIL":42,"DISCLR":1234,"TMIL":60,"TCLR":500}})";
  ASSERT_TRUE(wait_for_count(expected, 1, 15s)) << (replies().empty() ? "" : replies().back());
  for (size_t i = 0; i < asked.size(); ++i)
    EXPECT_EQ(requests("02 01 " + asked[i] + " "), before[i] + 1) << asked[i];
}

TEST_F(ObdInspection, ClearingTheCodesPutsOutTheLampAndResetsEveryMonitor) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json(INSPECTED));
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_DTC_CLEARED, 4, 0), 1, 15s));
  send(protocol::CMD_READINESS);
  auto is_readiness = [](const std::string& r) { return r.rfind(R"({"TYP":1,"CMD":5,)", 0) == 0; };
  ASSERT_TRUE(wait_for_reply(is_readiness, 0, 15s));
  std::string text;
  for (const std::string& r : replies())
    if (is_readiness(r)) text = r;
  EXPECT_NE(text.find(R"("MIL":0,"DTCCNT":0,)"), std::string::npos) << text;
  EXPECT_EQ(text.find(R"("CLR":"complete")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"({"ID":"CAT","CLR":"incomplete","DRV":"incomplete"})"), std::string::npos) << text;
}

TEST_F(ObdInspection, FreezeFrameOfTheStoredCode) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json(INSPECTED));
  send(protocol::CMD_FREEZE_FRAME);
  // A6 (odometer) is in the frame but not in the catalogue: asked for nothing.
  ASSERT_TRUE(wait_for_count(
      R"({"TYP":1,"CMD":6,"DATA":{"FRAMES":[{"DTC":"P0420","VALUES":{"COLTMP":83,"ENGRPM":812.5,"SPD":42}}]}})",
      1, 15s))
      << (replies().empty() ? "" : replies().back());
  EXPECT_EQ(requests("03 02 02 00 "), 1);
  EXPECT_EQ(requests("03 02 00 00 "), 1);
  EXPECT_EQ(requests("03 02 A0 00 "), 1);  // the bitmap of 00 to A0 announces the next ones
  EXPECT_EQ(requests("03 02 A6 00 "), 0);
  EXPECT_EQ(requests("03 02 0C 00 "), 1);
}

TEST_F(ObdInspection, NoFrameAfterTheCodesWereCleared) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json(INSPECTED));
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_DTC_CLEARED, 4, 0), 1, 15s));
  send(protocol::CMD_FREEZE_FRAME);
  ASSERT_TRUE(wait_for_count(R"({"TYP":1,"CMD":6,"DATA":{"FRAMES":[]}})", 1, 15s));
  EXPECT_EQ(requests("03 02 00 00 "), 0);
}

TEST_F(ObdInspection, VehicleWithoutTheServicesGivesNoresThenIdle) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json({{"nrc", R"({"02": "0x11"})"}}));
  send(protocol::CMD_FREEZE_FRAME);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_NORES, 6, 1), 4, 20s));
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : NO COMMUNICATION WITH ECU."));
  send(protocol::CMD_READINESS);  // the vehicle has no PID 01 either
  ASSERT_TRUE(wait_for_count(status(protocol::ST_NORES, 5, 1), 1, 20s));
  EXPECT_EQ(count(R"({"TYP":1,"CMD":6,"DATA":{"FRAMES":[]}})"), 0);
}

TEST_F(ObdInspection, CommandsBeforeAnyEcuAnswerComer) {
  start_all(config_json(500000, SENSORS), R"({"bus": "can0", "present": false, "ecus": [{}]})");
  ASSERT_TRUE(wait_for_count(noecu(), 1));
  send(protocol::CMD_READINESS);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_COMER, 5, 1), 1));
  send(protocol::CMD_FREEZE_FRAME);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_COMER, 6, 1), 1));
}

}  // namespace
