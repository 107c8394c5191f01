// Commands and status words on their way between the panel and the agent:
// a command arriving while another runs, commands without an action, the
// identification's retry, the start-up before the broker, and the files the
// agent writes meanwhile.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

const std::vector<std::string> SENSORS = {"ENGRPM", "SPD"};
const std::string DTC_REPLY =
    R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133","P0420"],"PNDDTC":["P0420"],"PRMDTC":["P0300"]}})";
const std::string CONFIGS = "/opt/quarn/configs";

bool is_detection_status(const std::string& payload) {
  return payload == status(protocol::ST_GOTECU) || payload == status(protocol::ST_MODEDETECTED);
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class CommandFlow : public ObdScenario {
 protected:
  CommandFlow() : ObdScenario(/*agent_debug_lines=*/true) {}
  void send_text(const std::string& text) {
    ASSERT_TRUE(probe_.publish(protocol::TOPIC_UI_TO_APP, text, 1));
  }
  // Index of the first reply at or after from that satisfies match, or -1.
  int index_of(const std::function<bool(const std::string&)>& match, size_t from = 0) {
    std::vector<std::string> all = replies();
    for (size_t i = from; i < all.size(); ++i)
      if (match(all[i])) return static_cast<int>(i);
    return -1;
  }
};

// ---- a command arriving while another runs is executed next

// The DTC page left for the live page while the ECU, answering 90 ms late,
// still serves the read: the read's reply goes out, then live data starts.
// Of the two commands that came meanwhile, the newer (live data) runs.
TEST_F(CommandFlow, LiveDataAskedDuringADtcReadFollowsTheReply) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json({{"delay_ms", "90"}}));
  size_t from = replies().size();
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(ecu_.wait_for_line("request 7DF 01 03 "));
  send(protocol::CMD_IDLE);
  send(protocol::CMD_LIVE);
  ASSERT_TRUE(wait_for_reply(is_live_reply, from, 15s));
  int dtc = index_of([](const std::string& p) { return p == DTC_REPLY; }, from);
  ASSERT_GE(dtc, 0) << "the read that was running is answered";
  EXPECT_LT(dtc, index_of(is_live_reply, from));
  EXPECT_EQ(agent_.count_lines("[DEBUG] TYP=1, CMD=2"), 1);
}

// A live command during the 4 s that follow the ECU's confirmation of a
// clear: "DTC_CLEARED" comes as always, then live data.
TEST_F(CommandFlow, LiveDataAskedDuringTheClearsWaitFollowsItsReport) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  size_t from = replies().size();
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(agent_.wait_for_line("OBD2: DTCs cleared successfully."));
  send(protocol::CMD_LIVE);
  ASSERT_TRUE(wait_for_reply(is_live_reply, from, 15s));
  int cleared = index_of(
      [](const std::string& p) { return p == status(protocol::ST_DTC_CLEARED, 4, 0); }, from);
  ASSERT_GE(cleared, 0);
  EXPECT_LT(cleared, index_of(is_live_reply, from));
}

// The settings page's reload, and a DTC read while it sets the bus up
// again: the reload runs whole (the panel waits for its "SAVSUC"), then the
// read, which waited in the queue.
TEST_F(CommandFlow, ReadDuringAReloadFollowsTheSetUp) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  size_t from = replies().size();
  send(protocol::CMD_RELOAD);
  ASSERT_TRUE(agent_.wait_for_line("[DEBUG] TYP=1, CMD=10"));
  send(protocol::CMD_READ_DTC);
  std::vector<std::string> expected = START_UP;
  expected.push_back(DTC_REPLY);
  EXPECT_TRUE(wait_for_sequence(expected, from, 20s));
}

// The ECU came back and is being detected again (29-bit and answering late,
// so detection takes a while) when the DTC page asks: the identification
// completes, then the read is answered.
TEST_F(CommandFlow, ReadDuringTheDetectionOfAReturningEcuFollowsIt) {
  start_and_settle(config_json(500000, SENSORS),
                   vehicle_json({{"delay_ms", "90"}, {"addressing", R"("29bit")"}}));
  const int lost = count(noecu());
  vehicle_present(false);
  ASSERT_TRUE(wait_for_count(noecu(), lost + 1, 12s));
  size_t from = replies().size();
  vehicle_present(true);
  ASSERT_TRUE(wait_for_sequence({status(protocol::ST_ECU), status(protocol::ST_GOTECU)}, from, 15s));
  send(protocol::CMD_READ_DTC);
  std::vector<std::string> expected = {status(protocol::ST_ECU), status(protocol::ST_GOTECU)};
  expected.insert(expected.end(), START_UP.begin(), START_UP.end());
  expected.push_back(DTC_REPLY);
  EXPECT_TRUE(wait_for_sequence(expected, from, 20s));
}

// ---- commands without an action end in idle: the heartbeat goes on

struct NoActionCase {
  const char* name;
  const char* text;
  const char* parse_line;
};

void PrintTo(const NoActionCase& c, std::ostream* os) { *os << c.name; }

class CommandWithoutAction : public CommandFlow,
                             public testing::WithParamInterface<NoActionCase> {};

TEST_P(CommandWithoutAction, LeavesTheHeartbeatReportingAnEcuThatGoesAway) {
  const NoActionCase& c = GetParam();
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  send_text(c.text);
  ASSERT_TRUE(agent_.wait_for_line(c.parse_line));
  const int lost = count(noecu());
  vehicle_present(false);
  EXPECT_TRUE(wait_for_count(noecu(), lost + 1, 10s));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandWithoutAction,
    testing::Values(NoActionCase{"Five", R"({"TYP": 1, "CMD": 5})", "[DEBUG] TYP=1, CMD=5"},
                    NoActionCase{"Zero", R"({"TYP": 1, "CMD": 0})",
                                 "OBD2_ERROR : CAN command detection failed."},
                    // Refused before it is queued: nothing changes either.
                    NoActionCase{"NoCmd", R"({"TYP": 1})",
                                 "ERROR: 'CMD' field missing or not an integer."}),
    [](const testing::TestParamInfo<NoActionCase>& info) { return std::string(info.param.name); });

// A clear before any ECU was known has nothing to clear: idle, and a vehicle
// that then answers the heartbeat is detected and identified.
TEST_F(CommandFlow, ClearWithNoEcuKnownEndsInIdle) {
  std::string absent_at_start = vehicle_json();
  absent_at_start.insert(1, R"("present": false, )");
  start_all(config_json(500000, SENSORS), absent_at_start);
  ASSERT_TRUE(wait_for_count(noecu(), 1));
  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(agent_.wait_for_line("[DEBUG] TYP=1, CMD=4"));
  size_t from = replies().size();
  vehicle_present(true);
  std::vector<std::string> found = {status(protocol::ST_ECU), status(protocol::ST_GOTECU)};
  found.insert(found.end(), START_UP.begin(), START_UP.end());
  EXPECT_TRUE(wait_for_sequence(found, from, 15s));
  EXPECT_EQ(ecu_.count_lines("request 7DF 01 04 "), 0);
}

// ---- the identification's retry completes it

// The broker went away while the vehicle was being identified: the status
// words could not go out and the step was retried until they did. Then the
// DTC page's idle command and its read, one right after the other: the read
// is answered, without a needless detection in between.
TEST_F(CommandFlow, IdentificationCompletedByARetryServesTheDtcPage) {
  std::string absent_at_start = vehicle_json();
  absent_at_start.insert(1, R"("present": false, )");
  start_all(config_json(500000, SENSORS), absent_at_start);
  ASSERT_TRUE(wait_for_count(noecu(), 1));
  broker_.stop();
  vehicle_present(true);
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : Error while publishing GOTINFO packet", 20s));
  ASSERT_TRUE(broker_.start());
  ASSERT_TRUE(probe_.connect());
  ASSERT_TRUE(agent_.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics", 30s, 2));
  ASSERT_TRUE(wait_for_file(scanned_vehicle(500000).text(), 20s));
  const int detections = agent_.count_lines("OBD2_INFO : Detected ECU");

  size_t from = replies().size();
  send(protocol::CMD_IDLE);
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(DTC_REPLY, 1, 15s));
  EXPECT_EQ(agent_.count_lines("OBD2_INFO : Detected ECU"), detections);
  EXPECT_EQ(index_of(is_detection_status, from), -1);
}

// ---- the agent started before the broker

// The panel's session is kept by the broker across its restart, so that it
// is subscribed before the agent's first connection whatever the order of
// connections: it receives what the agent held.
class AgentBeforeBroker : public CommandFlow {
 protected:
  void SetUp() override {
    broker_.add_config({"persistence true", "persistence_location " + harness::scenario_dir() + "/",
                        "autosave_interval 0"});
    ASSERT_TRUE(broker_.start());
    probe_.set_clean_session(false);
    probe_.subscribe(protocol::TOPIC_APP_TO_UI);
    ASSERT_TRUE(probe_.connect());
    probe_.disconnect();
    broker_.stop();
  }
  void start_agent_and_vehicle() {
    write_vehicle(vehicle_json());
    ASSERT_TRUE(start_bus());
    ASSERT_TRUE(start_ecu());
    ASSERT_TRUE(start_agent());
  }
  // The identification is over before the broker comes.
  void bring_the_broker() {
    ASSERT_TRUE(agent_.wait_for_line("INTR_MQTT_INFO : Link not up yet, held [" +
                                     status(protocol::ST_SAVSUC) + "]"));
    ASSERT_TRUE(broker_.start());
    ASSERT_TRUE(probe_.connect());
  }
};

TEST_F(AgentBeforeBroker, PanelSeesTheWholeStartUp) {
  write_config(config_json(500000, SENSORS));
  start_agent_and_vehicle();
  bring_the_broker();
  ASSERT_TRUE(wait_for_sequence(START_UP));
  EXPECT_EQ(find_run(replies(), START_UP), 0);
  // The DTC page right after: its idle command and its read.
  send(protocol::CMD_IDLE);
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(DTC_REPLY, 1, 15s));
  EXPECT_EQ(agent_.count_lines("OBD2_INFO : Detected ECU"), 1);
}

// A broken config.json: exactly one "WRNGCFG", then the start-up on the
// factory copy; the broken file is kept beside it.
TEST_F(AgentBeforeBroker, PanelSeesOneWrongConfigurationThenTheStartUp) {
  const std::string broken = "{\"can_port\": {\"BR\": 500000,\n  \"padding\": 17x0}}";
  const std::string factory = config_json(500000, SENSORS);
  write_config(broken, factory);
  start_agent_and_vehicle();
  bring_the_broker();
  std::vector<std::string> expected = {status(protocol::ST_WRNGCFG, 0, 1)};
  expected.insert(expected.end(), START_UP.begin(), START_UP.end());
  ASSERT_TRUE(wait_for_sequence(expected));
  EXPECT_EQ(find_run(replies(), expected), 0);
  EXPECT_EQ(count(status(protocol::ST_WRNGCFG, 0, 1)), 1);
  EXPECT_EQ(harness::read_config_file("config.json"), factory);
  EXPECT_EQ(harness::read_config_file("config.json.broken"), broken);
  EXPECT_EQ(agent_.count_lines("OBD2_ERROR : /opt/quarn/configs/config.json: JSON parse failed "
                               "at line 2, column 16"),
            1);
}

// ---- what the agent writes meanwhile

// A parked car: no ECU for half a minute. ecu_info.json is written once the
// configuration is loaded, and not again for the same text.
TEST_F(CommandFlow, NoEcuForHalfAMinuteWritesEcuInfoOnce) {
  start_all(config_json(500000, SENSORS), R"({"bus": "can0", "present": false, "ecus": [{}]})");
  ASSERT_TRUE(wait_for_count(noecu(), 1));
  ecu_info reset;
  reset.br = 500000;
  ASSERT_TRUE(wait_for_file(reset.text()));
  const std::string file = CONFIGS + "/ecu_info.json";
  const ino_t written = inode_of(file);
  const int saves = agent_.count_lines("OBD2_INFO : ECU info saved to");
  ASSERT_TRUE(wait_for_count(noecu(), 30, 60s));
  EXPECT_EQ(inode_of(file), written);
  EXPECT_EQ(agent_.count_lines("OBD2_INFO : ECU info saved to"), saves);
  EXPECT_EQ(ecu_info_file(), reset.text());
}

// A factory copy that cannot be read as a file (a FIFO in its place, which
// once held the agent in the middle of the copy) is refused at once:
// config.json is still the old file, whole, and no temporary file is left.
// The next start restores the whole factory copy and keeps the broken file.
TEST_F(CommandFlow, UnreadableFactoryCopyLeavesTheOldFile) {
  const std::string broken = "{\"can_port\": {";
  const std::string valid = config_json(500000, SENSORS);
  const std::string factory = "{\"note\": \"" + std::string(10000, 'n') + "\", " + valid.substr(1);
  harness::write_config_file("config.json", broken);
  const std::string fifo = CONFIGS + "/default_config/default_config.json";
  std::filesystem::create_directories(CONFIGS + "/default_config");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : " + fifo + " refused: a FIFO, not a regular file"));
  ASSERT_TRUE(agent_.wait_for_line("OBD2_ERROR : Failed to restore default config file!"));
  EXPECT_EQ(harness::read_config_file("config.json"), broken);
  const std::string temp = CONFIGS + "/config.json.tmp";
  EXPECT_FALSE(std::filesystem::exists(temp));
  agent_.stop();

  std::filesystem::remove(fifo);
  harness::write_config_file("default_config/default_config.json", factory);
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(agent_.wait_for_line("Default config restored successfully."));
  ASSERT_TRUE(agent_.wait_for_line("Bitrate: 500000"));
  EXPECT_EQ(harness::read_config_file("config.json"), factory);
  EXPECT_EQ(harness::read_config_file("config.json.broken"), broken);
  EXPECT_FALSE(std::filesystem::exists(temp));
}

}  // namespace
