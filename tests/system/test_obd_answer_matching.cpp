// Answers that are not the answer to the request: late ones, a node sending
// noise, "response pending" before the real answer. What the panel sees is
// always the value of the sensor it asked for.
#include <gtest/gtest.h>

#include <set>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

int live_replies(const std::vector<std::string>& all) {
  int n = 0;
  for (const std::string& p : all) n += is_live_reply(p);
  return n;
}

class AnswerMatching : public ObdScenario {
 protected:
  AnswerMatching() : ObdScenario(/*agent_debug_lines=*/true) {}
  int requests(const std::string& bytes) { return ecu_.count_lines("request 7DF " + bytes); }
  // Waits for n live replies, then stops live data.
  void stream_live(int n) {
    send(protocol::CMD_LIVE);
    ASSERT_TRUE(probe_.wait_for(
        [n](const std::vector<harness::mqtt_message>& m) { return live_replies(replies_in(m)) >= n; },
        30s));
    send(protocol::CMD_IDLE);
  }
};

// RPM and speed answer 250 ms late, the rest at once: a late answer that
// arrives while the agent waits for another request is dropped there, never
// shown as that one's value.
TEST_F(AnswerMatching, LateAnswersAreNeverShownForAnotherSensor) {
  start_and_settle(config_json(500000, {"ENGRPM", "SPD", "COLTMP"}),
                   vehicle_json({{"delays_ms", R"({"01 0C": 250, "01 0D": 250})"}}));
  stream_live(5);
  // Each sensor shows its own value or "--", never another's; in the end
  // the late ones are read too.
  auto reply_with = [](const char* rpm, const char* speed) {
    return std::string("{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n") + "    \"ENGRPM\": " + rpm +
           ",\n    \"SPD\": " + speed + ",\n    \"COLTMP\": 83.00\n  }\n}";
  };
  const std::set<std::string> allowed = {reply_with("\"--\"", "\"--\""), reply_with("1726.00", "\"--\""),
                                         reply_with("\"--\"", "40.00"), reply_with("1726.00", "40.00")};
  std::string last;
  for (const std::string& p : replies()) {
    if (!is_live_reply(p)) continue;
    EXPECT_TRUE(allowed.count(p)) << p;
    last = p;
  }
  EXPECT_EQ(last, reply_with("1726.00", "40.00"));
}

// A node on 0x7E9 sends random frames (some shaped like answers) every 5 ms:
// the values shown are the engine's, never one outside a sensor's range.
TEST_F(AnswerMatching, RandomFramesOn7E9NeverReachTheValues) {
  start_and_settle(config_json(500000, {"ENGRPM", "SPD", "COLTMP", "ENGLD"}),
                   vehicle_of({engine_ecu_json()}, R"("noise": {"id": "0x7E9", "every_ms": 5, "seed": 11},)"));
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
  stream_live(5);
  const std::string& expected = ENGINE_LIVE_REPLY;
  for (const std::string& p : replies()) {
    if (is_live_reply(p)) {
      EXPECT_EQ(p, expected);
    }
  }
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(
      R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133","P0420"],"PNDDTC":["P0420"],"PRMDTC":["P0300"]}})", 1,
      15s));
}

// "Response pending" twice before the CVN and before the clear's
// confirmation: the agent waits for the real answers and never asks again
// meanwhile; the ECU met again after a loss is recognised by that CVN.
TEST_F(AnswerMatching, ResponsePendingIsWaitedFor) {
  start_and_settle(config_json(500000, {"ENGRPM"}),
                   vehicle_json({{"pending", R"({"09 06": 2, "04": 2})"}, {"pending_ms", "300"}}));
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
  EXPECT_EQ(requests("02 09 06 "), 1);
  EXPECT_EQ(requests("02 09 0A "), 1) << "the late CVN was not taken for the ECU name";

  send(protocol::CMD_CLEAR_DTC);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_DTC_CLEARED, 4, 0), 1, 15s));
  EXPECT_EQ(requests("01 04 "), 1);

  const int probes = requests("02 01 20 ");  // only the PID probe asks for this bitmap
  const int lost = count(noecu());
  vehicle_present(false);
  ASSERT_TRUE(wait_for_count(noecu(), lost + 1, 12s));
  size_t from = replies().size();
  vehicle_present(true);
  ASSERT_TRUE(wait_for_sequence(START_UP, from, 20s));
  EXPECT_EQ(requests("02 01 20 "), probes) << "recognised: no second probe";
  EXPECT_TRUE(agent_.count_lines("OBD2_INFO : ECU info matches saved file. Skipping PID scan and JSON update.") >= 1);
}

}  // namespace
