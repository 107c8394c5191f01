// Commands on the broker as installed (its logins and ACL): a burst of them
// is answered in order, a full queue and a replaced request are told, a
// command is read from the packet's own members only, and a command the
// broker kept (retained) is acted on only when it is the panel's start-up
// idle command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

const harness::broker_login AGENT{"obd-agent", "agent-Secret-5be70"};
const harness::broker_login PANEL{"diag-panel", "panel-Secret-c4d19"};
const std::vector<std::string> SENSORS = {"ENGRPM"};
const members INSPECTED = {
    {"pids", R"({"01": "82 07 65 24", "41": "00 07 65 04", "05": "7B", "0C": "1A F8"})"},
    {"freeze_frame", R"({"code": "P0420", "pids": {"05": "7B", "0C": "0C B2"}})"},
};
constexpr int QUEUE_CAPACITY = 8;  // the agent's command queue

// A notice for commands not taken: its status word, CMD and count.
std::string notice(const std::string& word, int cmd, int count) {
  return R"({"TYP":1,"CMD":)" + std::to_string(cmd) + R"(,"ERROR":1,"DATA":{"msg":")" + word +
         R"(","count":)" + std::to_string(count) + "}}";
}
// Commands that notices of the word and CMD cover, added over the replies.
int covered(const std::vector<std::string>& all, const std::string& word, int cmd) {
  const std::string head = R"({"TYP":1,"CMD":)" + std::to_string(cmd) +
                           R"(,"ERROR":1,"DATA":{"msg":")" + word + R"(","count":)";
  int n = 0;
  for (const std::string& r : all)
    if (r.rfind(head, 0) == 0) n += std::atoi(r.c_str() + head.size());
  return n;
}

// The family-1 CMD of a reply that is no status packet, or -1.
int reply_cmd(const std::string& payload) {
  for (int cmd : {1, 2, 5, 6})
    if (payload.rfind(R"({"TYP":1,"CMD":)" + std::to_string(cmd) + R"(,"DATA":)", 0) == 0)
      return cmd;
  return is_live_reply(payload) ? 2 : -1;
}

// The agent's login file, as its unit names it.
std::string agent_login_env() {
  std::string path = harness::scenario_dir() + "/obd-agent.login";
  std::ofstream(path) << "username=" << AGENT.username << "\npassword=" << AGENT.password << "\n";
  chmod(path.c_str(), 0400);
  return "QUARN_MQTT_CREDENTIALS=" + path;
}

class CommandQueue : public ObdScenario {
 protected:
  CommandQueue() : ObdScenario({AGENT, PANEL}, agent_login_env(), /*agent_debug_lines=*/true) {
    probe_.log_in(PANEL.username, PANEL.password);
  }

  void publish(const std::string& text, bool retained = false) {
    ASSERT_TRUE(probe_.publish(protocol::TOPIC_UI_TO_APP, text, retained ? 1 : 0, retained));
  }
  // Commands sent 10 ms apart, as fast as a user's taps never come.
  void burst(const std::vector<int>& cmds) {
    auto at = std::chrono::steady_clock::now();
    for (int cmd : cmds) {
      send(cmd);
      at += 10ms;
      std::this_thread::sleep_until(at);  // pacing the sender, not waiting for the agent
    }
  }
  std::vector<int> reply_cmds() {
    std::vector<int> out;
    for (const std::string& r : replies())
      if (reply_cmd(r) >= 0) out.push_back(reply_cmd(r));
    return out;
  }
  bool wait_for_reply_count(size_t n, std::chrono::milliseconds bound) {
    return probe_.wait_for(
        [&](const std::vector<harness::mqtt_message>& m) {
          size_t k = 0;
          for (const std::string& r : replies_in(m)) k += reply_cmd(r) >= 0;
          return k >= n;
        },
        bound);
  }
  int requests(const std::string& bytes) { return ecu_.count_lines("request 7DF " + bytes); }
  // The clear waits 4 s after the ECU's confirmation: long enough to fill the
  // queue behind it.
  void start_a_clear() {
    send(protocol::CMD_CLEAR_DTC);
    ASSERT_TRUE(agent_.wait_for_line("[DEBUG] TYP=1, CMD=4"));
  }
};

TEST_F(CommandQueue, BurstAtTenMillisecondsIsAnsweredInOrder) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json(INSPECTED));
  probe_.clear();
  const std::vector<int> sent = {3, 5, 6, 1, 3, 1, 5, 6};
  burst(sent);
  ASSERT_TRUE(wait_for_reply_count(6, 30s)) << testing::PrintToString(reply_cmds());
  EXPECT_EQ(reply_cmds(), (std::vector<int>{5, 6, 1, 1, 5, 6}));
  for (const std::string& r : replies()) {
    EXPECT_EQ(r.find(protocol::ST_NORES), std::string::npos) << r;
    EXPECT_EQ(r.find(protocol::ST_QUEUEFULL), std::string::npos) << r;
  }
}

// Behind a running clear, the queue takes its capacity; every further
// command is refused with "QUEUEFULL" and its CMD, and the queued ones are
// all answered, after the clear.
TEST_F(CommandQueue, FullQueueRefusesWithItsStatus) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  probe_.clear();
  start_a_clear();
  const int extra = 4;
  burst(std::vector<int>(QUEUE_CAPACITY + extra, protocol::CMD_READ_DTC));
  ASSERT_TRUE(wait_for_reply_count(QUEUE_CAPACITY, 30s)) << testing::PrintToString(reply_cmds());
  const std::vector<std::string> all = replies();
  EXPECT_EQ(covered(all, protocol::ST_QUEUEFULL, protocol::CMD_READ_DTC), extra);
  EXPECT_EQ(reply_cmds(), std::vector<int>(QUEUE_CAPACITY, protocol::CMD_READ_DTC));
  int cleared = find_run(all, {status(protocol::ST_DTC_CLEARED, 4, 0)});
  ASSERT_GE(cleared, 0);
  for (int i = 0; i < cleared; ++i) EXPECT_NE(reply_cmd(all[i]), 1) << all[i];
  // Refusals are told at once, not after the clear.
  int first_refusal = -1;
  for (size_t i = 0; i < all.size() && first_refusal < 0; ++i)
    if (covered({all[i]}, protocol::ST_QUEUEFULL, protocol::CMD_READ_DTC) > 0)
      first_refusal = static_cast<int>(i);
  EXPECT_GE(first_refusal, 0);
  EXPECT_LT(first_refusal, cleared);
  // A debug line per refused command; at the default level one line per
  // notice published.
  EXPECT_EQ(agent_.count_lines("OBD2 WARN: Command queue full, command 1 refused"), extra);
  EXPECT_GE(agent_.count_lines("OBD2 WARN: QUEUEFULL: "), 1);
}

// A live request still queued when the user asks for idle is replaced, and
// told so; it never runs.
TEST_F(CommandQueue, ReplacedLiveRequestIsToldAndNeverRuns) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  probe_.clear();
  start_a_clear();
  burst({protocol::CMD_LIVE, protocol::CMD_IDLE, protocol::CMD_READ_DTC});
  ASSERT_TRUE(wait_for_reply_count(1, 30s));
  EXPECT_EQ(reply_cmds(), (std::vector<int>{1}));
  EXPECT_EQ(count(notice(protocol::ST_SUPERSEDED, protocol::CMD_LIVE, 1)), 1);
  EXPECT_EQ(agent_.count_lines("OBD2 WARN: SUPERSEDED: 1 command(s) not taken, CMD 2"), 1);
}

struct refused_case {
  const char* text;
  const char* logged;  // the agent's line for it
};

// A command is the packet's own TYP and CMD members, integers: a CMD inside
// DATA, a fraction, a text are refused with their lines and never run. A
// DTC read behind them shows they were all handled before it.
TEST_F(CommandQueue, NestedAndFractionalCommandsAreRefused) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  probe_.clear();
  const refused_case refused[] = {
      {R"({"TYP":1,"DATA":{"CMD":4}})", "ERROR: 'CMD' field missing or not an integer."},
      {R"({"TYP":1.9,"CMD":4})", "ERROR: 'TYP' field missing or not a number."},
      {R"({"TYP":1,"CMD":4.5})", "ERROR: 'CMD' field missing or not an integer."},
      {R"({"TYP":1,"CMD":"4"})", "ERROR: 'CMD' field missing or not an integer."},
      {R"({"TYP":1,"CMD":3,"CMD":4})", "ERROR: 'CMD' field missing or not an integer."},
      {R"({"DATA":{"TYP":1,"CMD":4}})", "ERROR: 'TYP' field missing or not a number."},
  };
  int cmd_lines = agent_.count_lines("ERROR: 'CMD' field missing or not an integer.");
  int typ_lines = agent_.count_lines("ERROR: 'TYP' field missing or not a number.");
  for (const refused_case& c : refused) publish(c.text);
  // The packet's own CMD 3 counts, not the 4 inside DATA: idle, no clear.
  publish(R"({"TYP":1,"DATA":{"CMD":4},"CMD":3})");
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_reply_count(1, 30s));
  EXPECT_EQ(agent_.count_lines("ERROR: 'CMD' field missing or not an integer."), cmd_lines + 4);
  EXPECT_EQ(agent_.count_lines("ERROR: 'TYP' field missing or not a number."), typ_lines + 2);
  EXPECT_EQ(agent_.count_lines("[DEBUG] TYP=1, CMD=4"), 0);
  EXPECT_EQ(agent_.count_lines("[DEBUG] TYP=1, CMD=3"), 1);
  EXPECT_EQ(requests("01 04 "), 0);
  EXPECT_EQ(count(status(protocol::ST_DTC_CLEARED, 4, 0)), 0);
}

// A clear left retained on the command topic is not acted on when the agent
// starts; the panel's retained start-up idle command is, at every start.
TEST_F(CommandQueue, RetainedClearIsDroppedAndRetainedStartUpIdleIsTaken) {
  publish(command(protocol::CMD_CLEAR_DTC), /*retained=*/true);
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  ASSERT_TRUE(agent_.wait_for_line("MQTT_ERROR : Retained command dropped: TYP 1, CMD 4"));
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_reply_count(1, 30s));
  EXPECT_EQ(requests("01 04 "), 0);
  EXPECT_EQ(count(status(protocol::ST_DTC_CLEARED, 4, 0)), 0);
  EXPECT_EQ(agent_.count_lines("[DEBUG] TYP=1, CMD=4"), 0);

  // The panel's retained idle takes the clear's place; the running agent
  // hears it as a live command, a restarted one as the broker's copy.
  publish(command(protocol::CMD_LOGIN_IDLE), /*retained=*/true);
  ASSERT_TRUE(agent_.wait_for_line("[DEBUG] TYP=1, CMD=11"));
  agent_.stop();
  ASSERT_TRUE(agent_.start());
  ASSERT_TRUE(agent_.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics",
                                   harness::DEFAULT_WAIT, 2));
  ASSERT_TRUE(agent_.wait_for_line("[DEBUG] TYP=1, CMD=11", 30s, 2));
  EXPECT_EQ(agent_.count_lines("MQTT_ERROR : Retained command dropped"), 1);
  EXPECT_EQ(requests("01 04 "), 0);
}

}  // namespace
