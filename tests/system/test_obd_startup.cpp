// The agent's start-up, ECU detection, identification cache and heartbeat,
// as the panel sees them on the broker and in ecu_info.json.
#include <gtest/gtest.h>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

const std::vector<std::string> SENSORS = {"ENGRPM", "SPD"};

class ObdStartUp : public ObdScenario {
 protected:
  ObdStartUp() : ObdScenario(/*agent_debug_lines=*/true) {}
};

TEST_F(ObdStartUp, ElevenBitEcuIsDetectedScannedAndWatched) {
  start_all(config_json(500000, SENSORS), vehicle_json());
  ASSERT_TRUE(wait_for_sequence(START_UP));
  std::vector<std::string> all = replies();
  // Until the vehicle joins nothing acknowledges the requests.
  for (int i = 0; i < find_run(all, START_UP); ++i)
    EXPECT_TRUE(all[i] == noecu("no_ack") || all[i] == noecu()) << i << ": " << all[i];
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));

  // Then the heartbeat: "ECU" about every 4 s (four idle passes of 1 s, then the probe).
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), 2, 12s));
  auto times = arrivals(status(protocol::ST_ECU));
  EXPECT_GE(times[1] - times[0], 3500ms);
  all = replies();
  EXPECT_EQ(all.size(), find_run(all, START_UP) + START_UP.size() + 2) << "only heartbeats follow";
}

TEST_F(ObdStartUp, TwentyNineBitEcuIsRecordedWithItsProtocol) {
  start_all(config_json(250000, SENSORS), vehicle_json({{"addressing", R"("29bit")"}}));
  ASSERT_TRUE(wait_for_sequence(START_UP));
  EXPECT_TRUE(wait_for_file(scanned_vehicle(250000, "ISO15765-4 (29-bit)").text()));
}

// The vehicle switched off and on while the agent runs: the loss resets the
// file; the identification then matches it, so there is no PID probe, and
// the file holds what the scan found again, not the reset's placeholders.
TEST_F(ObdStartUp, SameEcuComingBackIsRecognisedAndDescribedAgain) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
  const int lost = count(noecu());  // the start may have reported some already
  vehicle_present(false);
  ASSERT_TRUE(wait_for_count(noecu(), lost + 1, 12s));
  ecu_info after_loss = scanned_vehicle(500000, "UNKNOWN");
  after_loss.available = ecu_info().available;
  EXPECT_TRUE(wait_for_file(after_loss.text()));
  // Only the probe asks for the second "PIDs supported" bitmap.
  const std::string probe = "request 7DF 02 01 20 ";
  int probes = ecu_.count_lines(probe);
  EXPECT_EQ(probes, 1);

  size_t from = replies().size();
  vehicle_present(true);
  std::vector<std::string> back = {status(protocol::ST_ECU), status(protocol::ST_GOTECU)};
  back.insert(back.end(), START_UP.begin(), START_UP.end());
  ASSERT_TRUE(wait_for_sequence(back, from, 15s));
  EXPECT_EQ(ecu_info_file(), scanned_vehicle(500000).text()) << "whole before SAVSUC";
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), count(status(protocol::ST_ECU)) + 1, 12s));
  EXPECT_EQ(ecu_info_file(), scanned_vehicle(500000).text());
  EXPECT_EQ(ecu_.count_lines(probe), probes);
}

TEST_F(ObdStartUp, DifferentVehicleRunsAFullScan) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  const int lost = count(noecu());  // the start may have reported some already
  vehicle_present(false);
  ASSERT_TRUE(wait_for_count(noecu(), lost + 1, 12s));

  // Another car: its own VIN, and it answers other PIDs.
  write_vehicle(R"({"bus": "can0", "ecus": [{"vin": "WVWZZZ1JZXW000001",
      "calibration_id": "JMB*36761500", "cvn": "17 91 BC 82", "unsupported_nrc": "0x12",
      "pids": {"0B": "20", "63": "01 F4"}}]})");
  size_t from = replies().size();
  signal_ecu(SIGHUP);
  ASSERT_TRUE(ecu_.wait_for_line("ecu-sim: reloaded"));
  vehicle_present(true);
  std::vector<std::string> back = {status(protocol::ST_ECU), status(protocol::ST_GOTECU)};
  back.insert(back.end(), START_UP.begin(), START_UP.end());
  ASSERT_TRUE(wait_for_sequence(back, from, 15s));

  ecu_info other;
  other.vid = "WVWZZZ1JZXW000001";
  other.cid = "JMB*36761500";
  other.cvn = "1791BC82";
  other.proto = "ISO15765-4 (11-bit)";
  other.br = 500000;
  other.available = {0x0B, 0x63};
  EXPECT_TRUE(wait_for_file(other.text()));
}

TEST_F(ObdStartUp, NoEcuReportsNoecuEverySecondWithTheResetFile) {
  start_all(config_json(500000, SENSORS), R"({"bus": "can0", "present": false, "ecus": [{}]})");
  ASSERT_TRUE(wait_for_count(noecu(), 3));
  auto times = arrivals(noecu());
  EXPECT_GE(times[2] - times[1], 900ms);
  ecu_info reset;
  reset.br = 500000;
  EXPECT_TRUE(wait_for_file(reset.text()));
  EXPECT_EQ(find_run(replies(), {status(protocol::ST_MODEDETECTED)}), -1);
}

// The vehicle answers from the first moment, perhaps before the agent's
// link is up: what is published before the first connection is held and
// sent once it is, so the panel sees the whole start-up, once.
TEST_F(ObdStartUp, EcuPresentFromTheStart) {
  write_vehicle(vehicle_json());
  write_config(config_json(500000, SENSORS));
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_ecu());
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(wait_for_sequence(START_UP));
  EXPECT_EQ(find_run(replies(), START_UP), 0);
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), 1, 12s));
  EXPECT_EQ(count(status(protocol::ST_SAVSUC)), 1);
}

// As on the unit: the panel came up first and left its retained idle
// command, which reaches the agent the moment its link is up, perhaps while
// the identification step is waiting to publish; and the panel answers the
// first status it sees with an idle command of its own. Neither costs the
// vehicle its identification.
TEST_F(ObdStartUp, PanelsCommandsAtStartUpDoNotCostTheScan) {
  ASSERT_TRUE(probe_.publish(protocol::TOPIC_UI_TO_APP, command(protocol::CMD_LOGIN_IDLE), 1,
                             true));
  write_vehicle(vehicle_json());
  write_config(config_json(500000, SENSORS));
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_ecu());
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(probe_.wait_for(
      [](const std::vector<harness::mqtt_message>& m) { return !replies_in(m).empty(); }));
  send(protocol::CMD_IDLE);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_SAVSUC), 1, 25s));
  // Straight on: the idle commands led back to detection, not to a heartbeat
  // that had to find the vehicle again.
  std::vector<std::string> all = replies();
  const int saved = find_run(all, {status(protocol::ST_SAVSUC)});
  EXPECT_EQ(find_run(std::vector<std::string>(all.begin(), all.begin() + saved),
                     {status(protocol::ST_GOTECU)}),
            -1);
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
}

TEST_F(ObdStartUp, EcuLostWhileIdleIsReportedUntilItAnswersAgain) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), 1, 12s));
  const int lost = count(noecu());  // the start may have reported some already
  vehicle_present(false);
  ASSERT_TRUE(wait_for_count(noecu(), lost + 2, 15s));
  auto times = arrivals(noecu());
  EXPECT_GE(times[lost + 1] - times[lost], 3500ms) << "lost while idle: one report per heartbeat";
  size_t from = replies().size();
  vehicle_present(true);
  std::vector<std::string> back = {status(protocol::ST_ECU), status(protocol::ST_GOTECU),
                                   status(protocol::ST_MODEDETECTED)};
  ASSERT_TRUE(wait_for_sequence(back, from, 15s));
}

// An ECU that refuses the heartbeat request (01 00) was detected all the same
// (a negative answer counts as an 11-bit ECU); idle, three refusals are
// tolerated, each probed again a pass later, and the fourth reports "NOECU".
TEST_F(ObdStartUp, ThreeRefusedHeartbeatsAreToleratedTheFourthIsNoecu) {
  start_and_settle(config_json(500000, SENSORS),
                   vehicle_json({{"raw_answers", R"({"01 00": ["03 7F 01 22 00 00 00 00"]})"}}));
  const std::string heartbeat = "request 7DF 02 01 00 ";
  int before = ecu_.count_lines(heartbeat);
  const int lost = count(noecu("refused"));  // the start may have reported some already
  ASSERT_TRUE(wait_for_count(noecu("refused"), lost + 1, 15s));
  EXPECT_EQ(ecu_.count_lines(heartbeat), before + 4);
  ASSERT_TRUE(wait_for_count(noecu("refused"), lost + 2, 12s));
  EXPECT_EQ(ecu_.count_lines(heartbeat), before + 5) << "from the fourth on, each refusal";
  EXPECT_EQ(count(status(protocol::ST_ECU)), 0);
}

// A command (the panel's retained idle command at every subscription) sends
// the agent to idle while detection still finds no ECU. A vehicle that then
// answers the first heartbeat probe is detected and identified, and serves
// commands, instead of only being reported present.
TEST_F(ObdStartUp, EcuFirstAnsweringTheHeartbeatIsDetected) {
  std::string absent_at_start = vehicle_json();
  absent_at_start.insert(1, R"("present": false, )");
  start_all(config_json(500000, SENSORS), absent_at_start);
  ASSERT_TRUE(wait_for_count(noecu(), 1));
  send(protocol::CMD_LOGIN_IDLE);
  ASSERT_TRUE(agent_.wait_for_line("[DEBUG] TYP=1, CMD=11"));
  size_t from = replies().size();
  vehicle_present(true);
  std::vector<std::string> found = {status(protocol::ST_ECU), status(protocol::ST_GOTECU)};
  found.insert(found.end(), START_UP.begin(), START_UP.end());
  ASSERT_TRUE(wait_for_sequence(found, from, 15s));
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(
      R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133","P0420"],"PNDDTC":["P0420"],"PRMDTC":["P0300"]}})", 1,
      15s));
}

// The file broken while the agent runs, then read again on the panel's
// reload: one "WRNGCFG", the factory copy in its place, and the agent goes on.
TEST_F(ObdStartUp, BrokenConfigIsReplacedByTheFactoryCopyOnce) {
  std::string factory = config_json(500000, SENSORS);
  start_and_settle(factory, vehicle_json());
  harness::write_config_file("config.json", "{\"can_port\": {");
  size_t from = replies().size();
  send(protocol::CMD_RELOAD);
  std::vector<std::string> restored = {status(protocol::ST_WRNGCFG, 0, 1)};
  restored.insert(restored.end(), START_UP.begin(), START_UP.end());
  ASSERT_TRUE(wait_for_sequence(restored, from, 15s));
  EXPECT_EQ(count(status(protocol::ST_WRNGCFG, 0, 1)), 1);
  EXPECT_EQ(harness::read_config_file("config.json"), factory);
}

// No bit rate at all (and none from an earlier load) is no bad member to
// mend: the file stays as it is, and every pass says so.
TEST_F(ObdStartUp, MissingBitRateIsRefusedEveryPassWithoutTouchingTheFile) {
  std::string config = config_json(0, SENSORS);
  config.replace(config.find(R"("BR": 0, )"), 9, "");
  write_config(config, config_json(500000, SENSORS));
  write_vehicle(vehicle_json());
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_ecu());
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(wait_for_count(status(protocol::ST_WRNGCFG, 0, 1), 3));
  EXPECT_EQ(harness::read_config_file("config.json"), config);
  EXPECT_EQ(find_run(replies(), {status(protocol::ST_MODEDETECTED)}), -1);
  EXPECT_GE(agent_.count_lines("OBD2_ERROR : Incorrect bitrate"), 3);
}

}  // namespace
