// One obd-agent and one diag-panel at a time: a second instance names the
// process that runs and exits with status 1 before it touches a file, the
// bus or the broker; the first one carries on as if nothing happened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/protocol.h"
#include "harness.h"
#include "obd_rig.h"

namespace {

using namespace std::chrono_literals;

// The text and the modification time of a file under /opt/quarn/configs.
struct snapshot {
  std::string text;
  long long mtime_ns = -1;
  bool operator==(const snapshot&) const = default;
};

snapshot take_snapshot(const std::string& name) {
  snapshot s;
  s.text = harness::read_config_file(name).value_or("<missing>");
  struct stat st;
  if (stat(("/opt/quarn/configs/" + name).c_str(), &st) == 0)
    s.mtime_ns = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

int exit_status(harness::process& p) {
  std::optional<int> status = p.wait_for_exit();
  if (!status || !WIFEXITED(*status)) return -1;
  return WEXITSTATUS(*status);
}

// Connections the broker accepted and old ones it closed for a newcomer
// with the same client id.
int connections(harness::broker& broker) { return broker.log().count_lines("New client connected"); }
int take_overs(harness::broker& broker) { return broker.log().count_lines("already connected"); }

class SingleInstance : public obd_rig::ObdScenario {};

TEST_F(SingleInstance, SecondAgentRefusesWhileTheFirstRuns) {
  ASSERT_NO_FATAL_FAILURE(start_and_settle(obd_rig::config_json(500000, {"ENGRPM"}),
                                           obd_rig::vehicle_json()));
  // The first agent's own writes are over once the scan's file is in place
  // (its log's "ECU info saved to" is also the start's reset of the file).
  ASSERT_TRUE(wait_for_file(obd_rig::scanned_vehicle(500000).text()));
  const snapshot info = take_snapshot("ecu_info.json");
  const snapshot config = take_snapshot("config.json");
  const int connected = connections(broker_);

  harness::process second("obd-agent-2", {harness::program("obd-agent")},
                          {"LD_PRELOAD=" + harness::library("libvcan-preload.so")});
  ASSERT_TRUE(second.start());
  EXPECT_EQ(exit_status(second), 1);
  EXPECT_EQ(second.count_lines("obd-agent: already running as process " +
                               std::to_string(agent_.pid()) + " (it holds /run/quarn/obd-agent.lock)"),
            1)
      << second.output();
  EXPECT_EQ(second.count_lines("OBD2"), 0) << "the second agent started its work";

  // Everything sent before the marker has been handled once its line is there.
  ASSERT_TRUE(probe_.publish(protocol::TOPIC_UI_TO_APP, R"({"TYP": 77, "CMD": 0})"));
  ASSERT_TRUE(agent_.wait_for_line("MQTT_ERROR : Unknown TYP value: 77"));
  EXPECT_TRUE(agent_.running());
  EXPECT_EQ(take_snapshot("ecu_info.json"), info);
  EXPECT_EQ(take_snapshot("config.json"), config);
  EXPECT_EQ(connections(broker_), connected);
  EXPECT_EQ(take_overs(broker_), 0);
  EXPECT_EQ(agent_.count_lines("connection lost"), 0);
}

TEST(SingleInstancePanel, SecondPanelRefusesWhileTheFirstRuns) {
  if (access(harness::program("diag-panel").c_str(), X_OK) != 0)
    GTEST_SKIP() << "diag-panel is not built in this tree";
  harness::broker broker;
  ASSERT_TRUE(broker.start());
  harness::install_factory_config();
  harness::mqtt_probe probe("single-instance-probe");
  probe.subscribe(protocol::TOPIC_UI_TO_APP);
  ASSERT_TRUE(probe.connect());
  const std::string bin = harness::program("diag-panel").substr(
      0, harness::program("diag-panel").rfind('/'));
  const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};

  harness::process first("diag-panel", {harness::program("diag-panel")}, offscreen);
  first.set_working_dir(bin);
  ASSERT_TRUE(first.start());
  const std::string retained_idle = R"({"TYP": 1, "CMD": 11})";
  ASSERT_TRUE(probe.wait_for_payload(protocol::TOPIC_UI_TO_APP, retained_idle));
  const snapshot config = take_snapshot("config.json");
  const int connected = connections(broker);
  probe.clear();

  harness::process second("diag-panel-2", {harness::program("diag-panel")}, offscreen);
  second.set_working_dir(bin);
  ASSERT_TRUE(second.start());
  EXPECT_EQ(exit_status(second), 1);
  EXPECT_EQ(second.count_lines("diag-panel: already running as process " +
                               std::to_string(first.pid()) + " (it holds /run/quarn/diag-panel.lock)"),
            1)
      << second.output();

  const std::string marker = "marker-after-second-panel";
  ASSERT_TRUE(probe.publish(protocol::TOPIC_UI_TO_APP, marker, 1));
  ASSERT_TRUE(probe.wait_for_payload(protocol::TOPIC_UI_TO_APP, marker));
  EXPECT_EQ(probe.payloads_on(protocol::TOPIC_UI_TO_APP), std::vector<std::string>{marker})
      << "the second panel announced itself";
  EXPECT_TRUE(first.running());
  EXPECT_EQ(take_snapshot("config.json"), config);
  EXPECT_EQ(connections(broker), connected);
  EXPECT_EQ(take_overs(broker), 0);
}

// The lock goes with its holder: once the first agent has ended, the next
// one runs.
TEST_F(SingleInstance, AgentStartsOnceTheHolderHasEnded) {
  ASSERT_NO_FATAL_FAILURE(start_all(obd_rig::config_json(500000, {"ENGRPM"}), obd_rig::vehicle_json()));
  agent_.stop();
  harness::process next("obd-agent-2", {harness::program("obd-agent")},
                        {"LD_PRELOAD=" + harness::library("libvcan-preload.so")});
  ASSERT_TRUE(next.start());
  EXPECT_TRUE(next.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics"));
  EXPECT_EQ(next.count_lines("already running"), 0);
}

}  // namespace
