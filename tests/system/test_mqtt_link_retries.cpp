// The agent's MQTT link while no broker is there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace std::chrono_literals;

// The lines of the link's own steps in the order they came, other areas'
// lines left out, and so are the refusals and the holding of the OBD
// thread's status publishes, which come at that thread's pace.
std::vector<std::string> link_lines(const harness::process& agent) {
  std::vector<std::string> out;
  for (const std::string& line : agent.lines())
    if (line.rfind("INTR_MQTT", 0) == 0 &&
        line.rfind("INTR_MQTT_ERROR : Fail to send the data", 0) != 0 &&
        line.rfind("INTR_MQTT_INFO : Link not up yet", 0) != 0)
      out.push_back(line);
  return out;
}

// Ten retries, then the client is torn down and built again; the process
// keeps going, and once the broker is there the link comes up.
TEST(MqttLinkRetries, RebuildsClientAfterTenRetriesThenConnectsWhenBrokerComes) {
  harness::process agent("obd-agent", {harness::program("obd-agent")});
  ASSERT_TRUE(agent.start());
  ASSERT_TRUE(agent.wait_for_line("INTR_MQTT_ERROR : MQTT_RECONNECT Failed.", 30s));
  ASSERT_TRUE(agent.wait_for_line("INTR_MQTT_INFO : --------------------------------- [1] ",
                                  harness::DEFAULT_WAIT, 2));

  std::vector<std::string> expected = {"INTR_MQTT_INFO : --------------------------------- [1] "};
  for (int i = 1; i <= 10; ++i) {
    expected.push_back("INTR_MQTT_ERROR : Failed to connect [-1]");
    expected.push_back("INTR_MQTT_ERROR : MQTT_CONNECT failed.");
    expected.push_back("INTR_MQTT_INFO : Retrying to connect - [" + std::to_string(i) + "]");
  }
  expected.push_back("INTR_MQTT_ERROR : Failed to connect [-1]");
  expected.push_back("INTR_MQTT_ERROR : MQTT_CONNECT failed.");
  expected.push_back("INTR_MQTT_ERROR : MQTT_RECONNECT Failed.");
  expected.push_back("INTR_MQTT_ERROR : Device not connected with Server");
  expected.push_back("INTR_MQTT_ERROR : MQTT Handle distroied...");
  expected.push_back("INTR_MQTT_INFO : Payload buffer free");
  expected.push_back("INTR_MQTT_INFO : --------------------------------- [1] ");
  std::vector<std::string> got = link_lines(agent);
  ASSERT_GE(got.size(), expected.size());
  got.resize(expected.size());
  EXPECT_EQ(got, expected);

  harness::broker broker;
  ASSERT_TRUE(broker.start());
  EXPECT_TRUE(agent.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics"));
  EXPECT_TRUE(agent.running());
}

}  // namespace
