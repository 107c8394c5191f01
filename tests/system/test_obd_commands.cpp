// The panel's OBD commands on a running agent: trouble codes, clearing them,
// live data, reloading the configuration, and commands meeting the heartbeat.
#include <gtest/gtest.h>

#include <filesystem>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

const std::vector<std::string> SENSORS = {"ENGRPM", "SPD"};

class ObdCommands : public ObdScenario {
 protected:
  // Requests that reached the vehicle, as the simulator logged them.
  int requests(const std::string& bytes) { return ecu_.count_lines("request 7DF " + bytes); }
  // Waits until a "NOECU" arrived after the n-th reply equal to payload.
  bool wait_for_noecu_after(const std::string& payload, int n) {
    return probe_.wait_for(
        [&](const std::vector<harness::mqtt_message>& m) {
          int seen = 0;
          for (const std::string& p : replies_in(m)) {
            if (seen >= n && p == noecu()) return true;
            seen += p == payload;
          }
          return false;
        },
        12s);
  }
};

// ---- trouble codes

// Every stored code, whether pending or not.
TEST_F(ObdCommands, EveryStoredCodeIsReported) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json({{"nrc", R"({"0A": "0x11"})"}}));
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(dtc_reply(R"("P0133","P0420")", R"("P0420")", ""), 1, 15s));
  EXPECT_EQ(requests("01 03 "), 1);
  EXPECT_EQ(requests("01 07 "), 1);
  EXPECT_EQ(requests("01 0A "), 1);
}

// With only stored codes switched on they are all there.
TEST_F(ObdCommands, OnlyStoredCodesShownWhole) {
  start_and_settle(config_json(500000, SENSORS, R"({"STRDTC": 1, "PNDDTC": 0, "PRMDTC": 0})"),
                   vehicle_json());
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(dtc_reply(R"("P0133","P0420")", "", ""), 1, 15s));
  EXPECT_EQ(requests("01 07 "), 0);
}

TEST_F(ObdCommands, KindsSwitchedOffAreNotAsked) {
  start_and_settle(config_json(500000, SENSORS, R"({"STRDTC": 0, "PNDDTC": 1, "PRMDTC": 1})"),
                   vehicle_json());
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(dtc_reply("", R"("P0420")", R"("P0300")"), 1, 15s));
  EXPECT_EQ(requests("01 03 "), 0);
}

TEST_F(ObdCommands, CommandsBeforeAnyEcuAnswerComer) {
  start_all(config_json(500000, SENSORS), R"({"bus": "can0", "present": false, "ecus": [{}]})");
  ASSERT_TRUE(wait_for_count(noecu(), 1));
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_COMER, 1, 1), 1));
  send(protocol::CMD_LIVE);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_COMER, 2, 1), 1));
  // Idle again: the heartbeat keeps reporting the missing ECU.
  int lost = count(noecu());
  ASSERT_TRUE(wait_for_count(noecu(), lost + 1, 12s));
  EXPECT_EQ(count(status(protocol::ST_COMER, 1, 1)), 1);
  EXPECT_EQ(count(status(protocol::ST_COMER, 2, 1)), 1);
}

// A silent ECU is no "No DTC found": "NORES" for each of four executions, then idle.
TEST_F(ObdCommands, SilentEcuFailsTheReadFourTimes) {
  start_and_settle(config_json(500000, SENSORS, R"({"STRDTC": 0, "PNDDTC": 1, "PRMDTC": 0})"),
                   vehicle_json());
  vehicle_present(false);
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : NO COMMUNICATION WITH ECU.", 70s));
  // The agent logs the end before its last "NORES" has reached the probe:
  // the idle heartbeat's "NOECU" after the fourth follows every status of the read.
  ASSERT_TRUE(wait_for_noecu_after(status(protocol::ST_NORES, 1, 1), 4));
  EXPECT_EQ(count(status(protocol::ST_NORES, 1, 1)), 4);
  // The simulator logs a request once it has read it from the bus.
  ASSERT_TRUE(ecu_.wait_for_line("request 7DF 01 07 ", harness::DEFAULT_WAIT, 4));
  EXPECT_EQ(requests("01 07 "), 4);
  EXPECT_EQ(count(dtc_reply("", "", "")), 0);
}

// ---- clearing them

TEST_F(ObdCommands, ConfirmedClearIsReportedFourSecondsLater) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  auto sent = std::chrono::steady_clock::now();
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_DTC_CLEARED, 4, 0), 1, 15s));
  EXPECT_GE(arrivals(status(protocol::ST_DTC_CLEARED, 4, 0))[0] - sent, 4s);
  EXPECT_EQ(requests("01 04 "), 1);
}

TEST_F(ObdCommands, BusyEcuIsAskedAgainUntilItConfirms) {
  start_and_settle(config_json(500000, SENSORS),
                   vehicle_json({{"clear", R"({"busy": 2, "answer": "positive"})"}}));
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_DTC_CLEARED, 4, 0), 1, 15s));
  EXPECT_EQ(requests("01 04 "), 3);
  EXPECT_EQ(count(status(protocol::ST_NORES, 4, 1)), 0);
}

// Six busy answers exhaust one execution; the command runs again and the
// seventh request gets the confirmation.
TEST_F(ObdCommands, EcuBusySixTimesFailsOneExecution) {
  start_and_settle(config_json(500000, SENSORS),
                   vehicle_json({{"clear", R"({"busy": 6, "answer": "positive"})"}}));
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(wait_for_sequence({R"({"TYP":1,"CMD":4,"ERROR":1,"DATA":{"msg":"NORES","NRC":33}})",
                                 status(protocol::ST_DTC_CLEARED, 4, 0)},
                                0, 20s));
  EXPECT_EQ(requests("01 04 "), 7);
}

// Each failure names the refusal (0x22: conditions not correct), so the
// panel can say what to do.
TEST_F(ObdCommands, RefusedClearIsTriedFourTimes) {
  start_and_settle(config_json(500000, SENSORS),
                   vehicle_json({{"clear", R"({"busy": 0, "answer": "0x22"})"}}));
  send(protocol::CMD_CLEAR_DTC);
  const std::string refused = R"({"TYP":1,"CMD":4,"ERROR":1,"DATA":{"msg":"NORES","NRC":34}})";
  ASSERT_TRUE(wait_for_count(refused, 4, 15s));
  EXPECT_EQ(count(status(protocol::ST_NORES, 4, 1)), 0);
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : NO COMMUNICATION WITH ECU."));
  EXPECT_EQ(requests("01 04 "), 4);
  EXPECT_EQ(count(status(protocol::ST_DTC_CLEARED, 4, 0)), 0);
}

// ---- live data

TEST_F(ObdCommands, LiveRepliesStreamUntilIdle) {
  start_and_settle(config_json(500000, {"ENGRPM", "SPD", "COLTMP"}),
                   vehicle_json({{"unsupported_nrc", ""}, {"pids", R"({"0C": "1A F8", "05": "7B"})"}}));
  send(protocol::CMD_LIVE);
  const std::string expected =
      "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n"
      "    \"ENGRPM\": 1726.00,\n"
      "    \"SPD\": \"--\",\n"
      "    \"COLTMP\": 83.00\n"
      "  }\n}";
  ASSERT_TRUE(wait_for_count(expected, 3, 15s));

  size_t live_before_idle = 0;
  for (const std::string& p : replies()) live_before_idle += is_live_reply(p);
  send(protocol::CMD_IDLE);
  int beats = count(status(protocol::ST_ECU));
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), beats + 1, 12s));
  size_t live_after = 0;
  for (const std::string& p : replies()) live_after += is_live_reply(p);
  EXPECT_LE(live_after, live_before_idle + 1) << "only the pass that was running ends";
  for (const std::string& p : replies()) {
    if (is_live_reply(p)) {
      EXPECT_EQ(p, expected);
    }
  }
}

TEST_F(ObdCommands, NoSensorAnsweringGivesNoresFourTimesThenIdle) {
  start_and_settle(config_json(500000, {"SPD", "FLLVL"}),
                   vehicle_json({{"pids", R"({"0C": "1A F8"})"}}));
  send(protocol::CMD_LIVE);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_NORES, 2, 1), 4, 15s));
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : NO COMMUNICATION WITH ECU."));
  for (int n : {0, 1, 2})
    EXPECT_EQ(agent_.count_lines("OBD2_ERROR : Error while handling received command--- Retrying [" +
                                 std::to_string(n) + "]"),
              1);
  int beats = count(status(protocol::ST_ECU));
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), beats + 1, 12s));
  EXPECT_EQ(count(status(protocol::ST_NORES, 2, 1)), 4);
}

TEST_F(ObdCommands, EcuGoneSilentDuringLiveDataEndsInIdle) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  send(protocol::CMD_LIVE);
  ASSERT_TRUE(wait_for_reply(is_live_reply));
  vehicle_present(false);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_NORES, 2, 1), 4, 15s));
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : NO COMMUNICATION WITH ECU."));
  ASSERT_TRUE(wait_for_count(noecu(), 1, 12s));
}

// ---- reload

TEST_F(ObdCommands, ReloadReadsTheFileAndDetectsAgain) {
  start_and_settle(config_json(500000, {"ENGRPM"}), vehicle_json());
  write_config(config_json(250000, {"COLTMP"}));
  size_t from = replies().size();
  send(protocol::CMD_RELOAD);
  ASSERT_TRUE(wait_for_sequence(START_UP, from, 15s));
  ASSERT_TRUE(agent_.wait_for_line("Bitrate: 250000"));
  send(protocol::CMD_LIVE);
  ASSERT_TRUE(wait_for_reply(
      [](const std::string& p) {
        return p == "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n    \"COLTMP\": 83.00\n  }\n}";
      },
      from));
}

// Reloads close what the previous set-up opened: the agent holds as many
// descriptors after several reloads as after its start-up.
TEST_F(ObdCommands, ReloadsLeaveNoDescriptorBehind) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  // What each descriptor of the agent refers to, sorted.
  auto open_descriptors = [this] {
    std::vector<std::string> targets;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(agent_.pid()) + "/fd")) {
      std::error_code gone;  // closed while listed
      std::filesystem::path target = std::filesystem::read_symlink(entry.path(), gone);
      if (!gone) targets.push_back(target.string());
    }
    std::sort(targets.begin(), targets.end());
    return targets;
  };
  // Counted once the scan's ecu_info.json is in place (no temporary file open).
  ASSERT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
  const std::vector<std::string> after_start = open_descriptors();
  for (int reload = 0; reload < 3; ++reload) {
    size_t from = replies().size();
    send(protocol::CMD_RELOAD);
    ASSERT_TRUE(wait_for_sequence(START_UP, from, 15s)) << reload;
  }
  // Awaited rather than read once: whatever the set-up opens for a moment is
  // closed soon after, while a descriptor left behind stays open and fails.
  std::vector<std::string> after_reloads;
  harness::wait_until(
      [&] {
        after_reloads = open_descriptors();
        return after_reloads.size() == after_start.size();
      },
      harness::scaled(5s));
  EXPECT_EQ(after_reloads.size(), after_start.size())
      << "after the start:\n" << testing::PrintToString(after_start) << "\nafter three reloads:\n"
      << testing::PrintToString(after_reloads);
}

// ---- commands and the heartbeat

// The ECU comes back: the heartbeat probe that finds it starts detection. A
// command arriving while that probe runs waits in the queue: the ECU is
// detected and identified, then the command is executed, not lost.
TEST_F(ObdCommands, CommandDuringHeartbeatProbeIsAppliedAfterIt) {
  // On 29-bit identifiers, answering late: each probe first waits out the
  // 11-bit attempt, which leaves a wide window.
  start_and_settle(config_json(500000, SENSORS), vehicle_json({{"delay_ms", "90"}, {"addressing", R"("29bit")"}}));
  const int lost = count(noecu());  // the start may have reported some already
  vehicle_present(false);
  ASSERT_TRUE(wait_for_count(noecu(), lost + 1, 12s));
  vehicle_present(true);
  size_t from = replies().size();
  int probes = ecu_.count_lines("request 18DB33F1 02 01 00 ");
  ASSERT_TRUE(ecu_.wait_for_line("request 18DB33F1 02 01 00 ", 12s, probes + 1));
  send(protocol::CMD_READ_DTC);

  std::vector<std::string> expected = {status(protocol::ST_ECU), status(protocol::ST_GOTECU)};
  expected.insert(expected.end(), START_UP.begin(), START_UP.end());
  expected.push_back(dtc_reply(R"("P0133","P0420")", R"("P0420")", R"("P0300")"));
  EXPECT_TRUE(wait_for_sequence(expected, from, 20s));
}

}  // namespace
