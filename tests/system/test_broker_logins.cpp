// The broker as installed on the board: logins from the password file, topics
// from the product's ACL. Anonymous and wrong logins are refused, each
// service's publishes reach only the topics it may use, and the agent logs
// in with the login file its unit names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/mqtt_login.h"
#include "common/protocol.h"
#include "harness.h"

namespace {

constexpr int NOT_AUTHORIZED = 5;  // CONNACK refusal of MQTT 3.1.1
constexpr const char* SUBSCRIBED = "INTR_MQTT_INFO : successfully Subscribed topics";

const harness::broker_login AGENT{"obd-agent", "agent-Secret-6f1c9"};
const harness::broker_login PANEL{"diag-panel", "panel-Secret-27ad0"};
const harness::broker_login UPDATE{"obd-update", "update-Secret-93be4"};
const harness::broker_login MONITOR{"obd-monitor", "monitor-Secret-5d8e2"};

const harness::broker_login& login_of(const std::string& username) {
  for (const harness::broker_login* login : {&AGENT, &PANEL, &UPDATE, &MONITOR})
    if (login->username == username) return *login;
  return UPDATE;
}

std::string write_login_file(const harness::broker_login& login) {
  std::string path = harness::scenario_dir() + "/" + login.username + ".login";
  std::ofstream(path) << "# test login\nusername=" << login.username
                      << "\npassword=" << login.password << "\n";
  chmod(path.c_str(), 0400);
  return path;
}

class BrokerLogins : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::install_factory_config();
    ASSERT_TRUE(broker_.start());
  }

  // One client logged in as `login`, connected once.
  std::unique_ptr<harness::mqtt_probe> client(const harness::broker_login& login,
                                               const std::vector<const char*>& topics = {}) {
    auto probe = std::make_unique<harness::mqtt_probe>("probe-" + login.username);
    probe->log_in(login.username, login.password);
    for (const char* topic : topics) probe->subscribe(topic);
    EXPECT_EQ(probe->try_connect(), 0) << login.username;
    return probe;
  }

  harness::broker broker_{{AGENT, PANEL, UPDATE, MONITOR}};
};

TEST_F(BrokerLogins, AnonymousAndWrongLoginsAreRefused) {
  harness::mqtt_probe anonymous("anonymous");
  EXPECT_EQ(anonymous.try_connect(), NOT_AUTHORIZED);
  harness::mqtt_probe wrong("wrong-password");
  wrong.log_in(PANEL.username, AGENT.password);
  EXPECT_EQ(wrong.try_connect(), NOT_AUTHORIZED);
  harness::mqtt_probe unknown("unknown-user");
  unknown.log_in("intruder", PANEL.password);
  EXPECT_EQ(unknown.try_connect(), NOT_AUTHORIZED);
  harness::mqtt_probe right("right-password");
  right.log_in(PANEL.username, PANEL.password);
  EXPECT_EQ(right.try_connect(), 0);
}

struct publish_case {
  const char* publisher;
  const char* topic;
  bool delivered;
};

struct reader_case {
  const char* reader;
  std::vector<const char*> topics;     // what it reads
  std::vector<publish_case> publishes;  // by others, in this order
};

// Each publish carries its own payload; a last allowed publish marks the end,
// after which every delivered publish has arrived (one connection, in order).
TEST_F(BrokerLogins, EachServicePublishesOnlyOnItsOwnTopics) {
  using namespace protocol;
  const reader_case readers[] = {
      {"diag-panel",
       {TOPIC_APP_TO_UI, TOPIC_FOTA_TO_UI},
       {{"obd-agent", TOPIC_APP_TO_UI, true},
        {"obd-update", TOPIC_APP_TO_UI, false},   // a faked status word
        {"obd-monitor", TOPIC_APP_TO_UI, false},
        {"obd-update", TOPIC_FOTA_TO_UI, true},
        {"obd-agent", TOPIC_FOTA_TO_UI, false}}},  // a faked update answer
      {"obd-agent",
       {TOPIC_UI_TO_APP},
       {{"diag-panel", TOPIC_UI_TO_APP, true},
        {"obd-update", TOPIC_UI_TO_APP, false},    // relays switched by another service
        {"obd-monitor", TOPIC_UI_TO_APP, false}}},  // a command from someone watching
      {"obd-monitor",
       {TOPIC_UI_TO_APP, TOPIC_APP_TO_UI, TOPIC_UI_TO_FOTA, TOPIC_FOTA_TO_UI},
       {{"diag-panel", TOPIC_UI_TO_APP, true},
        {"obd-agent", TOPIC_APP_TO_UI, true},
        {"diag-panel", TOPIC_UI_TO_FOTA, false},  // the update service's topics are not its
        {"obd-update", TOPIC_FOTA_TO_UI, false}}},
      {"obd-update",
       {TOPIC_UI_TO_FOTA},
       {{"diag-panel", TOPIC_UI_TO_FOTA, true},
        {"obd-agent", TOPIC_UI_TO_FOTA, false}}},
  };
  for (const reader_case& r : readers) {
    SCOPED_TRACE(r.reader);
    auto reader = client(login_of(r.reader), r.topics);
    std::set<std::string> expected;
    int n = 0;
    for (const publish_case& p : r.publishes) {
      std::string payload = std::string(p.publisher) + " on " + p.topic + " #" + std::to_string(++n);
      auto publisher = client(login_of(p.publisher));
      EXPECT_TRUE(publisher->publish(p.topic, payload, 1)) << payload;
      if (p.delivered) expected.insert(payload);
    }
    const publish_case& last_allowed = r.publishes.front();
    auto marker = client(login_of(last_allowed.publisher));
    ASSERT_TRUE(marker->publish(last_allowed.topic, "end", 1));
    ASSERT_TRUE(reader->wait_for_payload(last_allowed.topic, "end"));
    std::set<std::string> received;
    for (const harness::mqtt_message& m : reader->messages())
      if (m.payload != "end") received.insert(m.payload);
    EXPECT_EQ(received, expected);
  }
}

TEST_F(BrokerLogins, AgentLogsInWithItsLoginFileAndNeverPrintsThePassword) {
  std::string path = write_login_file(AGENT);
  harness::process agent("obd-agent", {harness::program("obd-agent")},
                         {std::string(mqtt_login::PATH_VARIABLE) + "=" + path});
  ASSERT_TRUE(agent.start());
  ASSERT_TRUE(agent.wait_for_line(SUBSCRIBED));
  EXPECT_EQ(agent.count_lines("INTR_MQTT_INFO : Broker login as obd-agent from " + path), 1);

  // Commands of the panel reach it through the ACL.
  auto panel = client(PANEL);
  ASSERT_TRUE(panel->publish(protocol::TOPIC_UI_TO_APP, R"({"TYP": 99, "CMD": 0})", 1));
  EXPECT_TRUE(agent.wait_for_line("MQTT_ERROR : Unknown TYP value: 99"));

  EXPECT_EQ(agent.output().find(AGENT.password), std::string::npos);
  EXPECT_EQ(broker_.log().output().find(AGENT.password), std::string::npos);
}

TEST_F(BrokerLogins, AgentWithoutItsLoginFileIsRefused) {
  std::string path = harness::scenario_dir() + "/missing.login";
  harness::process agent("obd-agent", {harness::program("obd-agent")},
                         {std::string(mqtt_login::PATH_VARIABLE) + "=" + path});
  ASSERT_TRUE(agent.start());
  ASSERT_TRUE(agent.wait_for_line("INTR_MQTT_ERROR : Failed to connect [5]"));
  EXPECT_EQ(agent.count_lines("INTR_MQTT_INFO : No broker login file " + path +
                              " (No such file or directory): connecting without a login"),
            1);
  EXPECT_EQ(agent.count_lines(SUBSCRIBED), 0);
}

TEST_F(BrokerLogins, AgentWithABrokenLoginFileSaysWhyAndIsRefused) {
  std::string path = harness::scenario_dir() + "/broken.login";
  std::ofstream(path) << AGENT.password << "\n";  // the password alone, no user name
  harness::process agent("obd-agent", {harness::program("obd-agent")},
                         {std::string(mqtt_login::PATH_VARIABLE) + "=" + path});
  ASSERT_TRUE(agent.start());
  ASSERT_TRUE(agent.wait_for_line("INTR_MQTT_ERROR : Failed to connect [5]"));
  EXPECT_EQ(agent.count_lines("INTR_MQTT_ERROR : Broker login file " + path +
                              " unusable (line 1 is not NAME=VALUE): connecting without a login"),
            1);
  EXPECT_EQ(agent.output().find(AGENT.password), std::string::npos);
}

// As docs/board.md tells a person to watch: mosquitto_sub with the
// monitor's options file sees the panel's commands and the agent's answers,
// and the monitor login's own command never reaches the agent, nor does
// watching push the panel off the broker.
TEST_F(BrokerLogins, MonitorWatchesBothTopicsAndCannotCommand) {
  auto panel = client(PANEL);
  std::string options_dir = harness::scenario_dir() + "/monitor";
  ASSERT_EQ(mkdir(options_dir.c_str(), 0700), 0);
  std::ofstream(options_dir + "/mosquitto_sub")
      << "-h 127.0.0.1\n-p 1883\n-u " << MONITOR.username << "\n-P " << MONITOR.password << "\n";
  harness::process watch("mosquitto_sub",
                         {"/usr/bin/mosquitto_sub", "-v", "-t", protocol::TOPIC_UI_TO_APP, "-t",
                          protocol::TOPIC_APP_TO_UI},
                         {"XDG_CONFIG_HOME=" + options_dir});
  ASSERT_TRUE(watch.start());
  // Subscribed once a command of the panel's shows; the panel sends until then.
  const std::string first = R"({"TYP": 97, "CMD": 0})";
  ASSERT_TRUE(harness::wait_until([&] {
    panel->publish(protocol::TOPIC_UI_TO_APP, first, 1);
    return watch.wait_for_line(std::string(protocol::TOPIC_UI_TO_APP) + " " + first,
                               std::chrono::milliseconds(200));
  }));
  {
    auto agent_side = client(AGENT);
    ASSERT_TRUE(agent_side->publish(protocol::TOPIC_APP_TO_UI, "an answer", 1));
    EXPECT_TRUE(watch.wait_for_line(std::string(protocol::TOPIC_APP_TO_UI) + " an answer"));
  }

  // The monitor's own command is dropped by the broker: the panel's next one
  // reaches the agent, the monitor's never does. (A second client of the
  // monitor login takes the first one's place: mosquitto_sub goes first.)
  watch.stop();
  std::string agent_login = write_login_file(AGENT);
  harness::process agent("obd-agent", {harness::program("obd-agent")},
                         {std::string(mqtt_login::PATH_VARIABLE) + "=" + agent_login});
  ASSERT_TRUE(agent.start());
  ASSERT_TRUE(agent.wait_for_line(SUBSCRIBED));
  auto monitor = client(MONITOR);
  ASSERT_TRUE(monitor->publish(protocol::TOPIC_UI_TO_APP, R"({"TYP": 96, "CMD": 0})", 1));
  ASSERT_TRUE(panel->publish(protocol::TOPIC_UI_TO_APP, R"({"TYP": 95, "CMD": 0})", 1));
  ASSERT_TRUE(agent.wait_for_line("MQTT_ERROR : Unknown TYP value: 95"));
  EXPECT_EQ(agent.count_lines("MQTT_ERROR : Unknown TYP value: 96"), 0);
  // Watching took no service's place on the broker.
  EXPECT_TRUE(panel->connected());
  EXPECT_EQ(agent.count_lines("INTR_MQTT_ERROR"), 0);
}

// The update service's stand-in logs in as the update service does: it
// receives the panel's check and its answer reaches the panel.
TEST_F(BrokerLogins, UpdateServiceLogsInWithItsLoginFile) {
  std::string program = harness::program("update-sim");
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "update-sim is built with the panel";
  std::string path = write_login_file(UPDATE);
  harness::process updates(
      "update-sim", {program, harness::source_path("tools/update-sim/scenarios/demo.json")},
      {std::string(mqtt_login::PATH_VARIABLE) + "=" + path});
  ASSERT_TRUE(updates.start());
  ASSERT_TRUE(updates.wait_for_line("serving on dt/ui_to_fota/cmd"));
  auto panel = client(PANEL, {protocol::TOPIC_FOTA_TO_UI});
  ASSERT_TRUE(panel->publish(protocol::TOPIC_UI_TO_FOTA, R"({"TYP": 4, "CMD": 1})", 1));
  EXPECT_TRUE(panel->wait_for([](const std::vector<harness::mqtt_message>& all) {
    return !all.empty() && all.back().payload.find(R"("cmd":1)") != std::string::npos;
  }));
}

}  // namespace
