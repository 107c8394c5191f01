// What the agent says at its default level on a healthy car of two ECUs,
// and what only OBD_AGENT_DEBUG=1 adds: the chatter of every pass, frame
// and reply stays out of a board's journal unless asked for, the events
// stay in.
#include <gtest/gtest.h>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

std::string transmission() {
  return R"({"name": "transmission", "response_id": "0x7E9", "delay_ms": 3,
             "calibration_id": "TCM*20471133", "pids": {"0C": "03 20", "0D": "05", "05": "50"}})";
}

struct agent_line {
  const char* text;
  bool debug;  // printed only with debug lines on
};

const agent_line LINES[] = {
    {"OBD2_INFO : Detected ECU with 11-bit mode.", false},
    {"OBD2_INFO : ECU 0x7E9 answers", false},
    {"INTR_MQTT_INFO : successfully Subscribed topics", false},
    {"[DEBUG] TYP=1, CMD=2", true},
    {"Supported PIDs (", true},
    {"pid count : ", true},
    {"frame from 0x7E9 dropped: not from the ECU asked", true},
    {"response : ", true},
    // The heartbeat's status word, every few seconds.
    {R"(INTER_MQTT_INFO :::: Payload [{"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}}])", true},
};

class LogLevels : public ObdScenario, public testing::WithParamInterface<bool> {
 protected:
  LogLevels() : ObdScenario(GetParam()) {}
};

TEST_P(LogLevels, DebugLinesOnlyWithTheSwitch) {
  const bool debug = GetParam();
  start_and_settle(config_json(500000, {"ENGRPM", "SPD", "COLTMP"}),
                   vehicle_of({engine_ecu_json(), transmission()}));
  send(protocol::CMD_LIVE);
  ASSERT_TRUE(probe_.wait_for(
      [](const std::vector<harness::mqtt_message>& m) {
        int n = 0;
        for (const std::string& p : replies_in(m)) n += is_live_reply(p);
        return n >= 5;
      },
      20s));
  send(protocol::CMD_IDLE);
  const size_t from = replies().size();
  ASSERT_TRUE(wait_for_reply([](const std::string& p) { return p == status(protocol::ST_ECU); }, from, 20s))
      << "no heartbeat after the live pass";
  for (const agent_line& line : LINES) {
    const bool expected = !line.debug || debug;
    EXPECT_EQ(agent_.count_lines(line.text) > 0, expected)
        << '"' << line.text << "\" with debug lines " << (debug ? "on" : "off") << ":\n"
        << agent_.output();
  }
}

INSTANTIATE_TEST_SUITE_P(Agent, LogLevels, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Debug" : "Default");
                         });

}  // namespace
