// The agent's MQTT link against a real broker.
#include <gtest/gtest.h>

#include <string>

#include "common/protocol.h"
#include "harness.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* SUBSCRIBED = "INTR_MQTT_INFO : successfully Subscribed topics";

class MqttLink : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::install_factory_config();
    ASSERT_TRUE(broker_.start());
    ASSERT_TRUE(agent_.start());
    ASSERT_TRUE(agent_.wait_for_line(SUBSCRIBED));
    probe_.subscribe(protocol::TOPIC_UI_TO_APP);
    probe_.subscribe(protocol::TOPIC_APP_TO_UI);
    ASSERT_TRUE(probe_.connect());
  }

  // Sends text as the panel would, then a packet of an unknown family whose
  // log line marks that the agent has handled everything sent before it.
  void send_and_settle(const std::string& text) {
    int marks = agent_.count_lines("MQTT_ERROR : Unknown TYP value: 99");
    ASSERT_TRUE(probe_.publish(protocol::TOPIC_UI_TO_APP, text, 1));
    ASSERT_TRUE(probe_.publish(protocol::TOPIC_UI_TO_APP, R"({"TYP": 99, "CMD": 0})", 1));
    ASSERT_TRUE(agent_.wait_for_line("MQTT_ERROR : Unknown TYP value: 99", harness::DEFAULT_WAIT,
                                     marks + 1));
  }

  // Lines of the command routing since the given count of agent lines; the
  // OBD thread and the relay thread (retrying its set-up without GPIO chips)
  // log beside them at their own pace.
  std::vector<std::string> lines_after(size_t first) {
    std::vector<std::string> all = agent_.lines();
    std::vector<std::string> routing;
    for (size_t i = first; i < all.size(); ++i)
      if (all[i].rfind("ERROR:", 0) == 0 || all[i].rfind("MQTT_ERROR", 0) == 0)
        routing.push_back(all[i]);
    return routing;
  }

  // Replies on the agent's topic other than the status words that the OBD
  // thread publishes on its own.
  int replies_published() {
    int count = 0;
    for (const std::string& payload : probe_.payloads_on(protocol::TOPIC_APP_TO_UI))
      count += payload.find(R"("DATA":{"msg":)") == std::string::npos;
    return count;
  }

  harness::broker broker_;
  harness::process agent_{"obd-agent", {harness::program("obd-agent")}};
  harness::mqtt_probe probe_;
};

// The agent reads the command topic only, as the broker's ACL allows; its
// own replies are not read back.
TEST_F(MqttLink, ConnectsAndSubscribesTheCommandTopicOnly) {
  EXPECT_EQ(agent_.count_lines("topic list : dt/app_to_ui/resp"), 0);
  EXPECT_EQ(agent_.count_lines("topic list : dt/ui_to_app/cmd"), 1);
  EXPECT_EQ(agent_.count_lines("INTR_MQTT_INFO : --------------------------------- [1] "), 1);
  EXPECT_EQ(agent_.count_lines("INTR_MQTT_ERROR"), 0);
  // The agent really listens on the command topic: an unknown family is logged.
  send_and_settle(R"({"TYP": 98})");
  EXPECT_EQ(agent_.count_lines("MQTT_ERROR : Unknown TYP value: 98"), 1);
}

TEST_F(MqttLink, UnknownFamilyIsLoggedAndNothingElse) {
  size_t before = agent_.lines().size();
  int published_before = replies_published();
  send_and_settle(R"({"TYP": 3, "CMD": 1})");
  std::vector<std::string> after = lines_after(before);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[0], "MQTT_ERROR : Unknown TYP value: 3");
  EXPECT_EQ(after[1], "MQTT_ERROR : Unknown TYP value: 99");
  EXPECT_EQ(after.size(), 2u);
  EXPECT_EQ(replies_published(), published_before);
}

TEST_F(MqttLink, MalformedCommandsAreLoggedAndDropped) {
  struct bad_command {
    std::string text;
    const char* line;
  };
  const bad_command cases[] = {
      {std::string(1024, '{'), "ERROR: Invalid JSON format."},
      {"TYP 1 CMD 3", "ERROR: Invalid JSON format."},
      {R"({"TYP": "1", "CMD": 3})", "ERROR: 'TYP' field missing or not a number."},
      {R"({"CMD": 3})", "ERROR: 'TYP' field missing or not a number."},
      {"[1, 2]", "ERROR: 'TYP' field missing or not a number."},
  };
  int published_before = replies_published();
  for (const bad_command& c : cases) {
    size_t before = agent_.lines().size();
    send_and_settle(c.text);
    std::vector<std::string> after = lines_after(before);
    ASSERT_EQ(after.size(), 2u) << c.text.substr(0, 40);
    EXPECT_EQ(after[0], c.line) << c.text.substr(0, 40);
  }
  EXPECT_EQ(replies_published(), published_before);
  EXPECT_TRUE(agent_.running());
}

TEST_F(MqttLink, LongCommandIsCutTo1023Bytes) {
  // 1024 bytes of valid JSON whose last byte is the closing brace: cut to
  // 1023 bytes it is no longer valid.
  std::string text = R"({"TYP": 3, "PAD": ")";
  text += std::string(1024 - text.size() - 2, 'x') + "\"}";
  ASSERT_EQ(text.size(), 1024u);
  size_t before = agent_.lines().size();
  send_and_settle(text);
  std::vector<std::string> after = lines_after(before);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], "ERROR: Invalid JSON format.");

  // The same packet one byte shorter arrives whole.
  text.erase(text.size() - 3, 1);
  ASSERT_EQ(text.size(), 1023u);
  before = agent_.lines().size();
  send_and_settle(text);
  after = lines_after(before);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], "MQTT_ERROR : Unknown TYP value: 3");
}

TEST_F(MqttLink, OwnReplyTopicIsIgnored) {
  size_t before = agent_.lines().size();
  ASSERT_TRUE(probe_.publish(protocol::TOPIC_APP_TO_UI, R"({"TYP": 3})", 1));
  send_and_settle(R"({"TYP": 97})");
  std::vector<std::string> after = lines_after(before);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], "MQTT_ERROR : Unknown TYP value: 97");
}

TEST_F(MqttLink, ReconnectsAndSubscribesAgainAfterBrokerRestart) {
  broker_.stop();
  ASSERT_TRUE(agent_.wait_for_line("Client-1 -> Callback: connection lost"));
  // The library gives no cause text.
  for (const std::string& line : agent_.lines()) {
    if (line.find("connection lost") != std::string::npos) {
      EXPECT_EQ(line, "Client-1 -> Callback: connection lost [(null)]");
    }
  }
  ASSERT_TRUE(broker_.start());
  ASSERT_TRUE(agent_.wait_for_line(SUBSCRIBED, harness::DEFAULT_WAIT, 2));
  EXPECT_GE(agent_.count_lines("INTR_MQTT_INFO : Retrying to connect - [1]"), 1);

  // The new subscription works: commands reach the agent again.
  ASSERT_TRUE(probe_.connect());
  send_and_settle(R"({"TYP": 3})");
  EXPECT_EQ(agent_.count_lines("MQTT_ERROR : Unknown TYP value: 3"), 1);
}

// The retries of separate losses add up (ten in all before the client is
// rebuilt): a second loss goes on counting where the first one stopped.
TEST_F(MqttLink, RetryCountCarriesOverToTheNextLoss) {
  const std::string retry = "INTR_MQTT_INFO : Retrying to connect - [";
  broker_.stop();
  ASSERT_TRUE(agent_.wait_for_line("Callback: connection lost"));
  ASSERT_TRUE(broker_.start());
  ASSERT_TRUE(agent_.wait_for_line(SUBSCRIBED, harness::DEFAULT_WAIT, 2));
  int retries = agent_.count_lines(retry);
  ASSERT_GE(retries, 1);
  ASSERT_LE(retries, 9);

  broker_.stop();
  ASSERT_TRUE(agent_.wait_for_line("Callback: connection lost", harness::DEFAULT_WAIT, 2));
  ASSERT_TRUE(broker_.start());
  ASSERT_TRUE(agent_.wait_for_line(SUBSCRIBED, harness::DEFAULT_WAIT, 3));
  EXPECT_EQ(agent_.count_lines(retry + "1]"), 1);
  EXPECT_EQ(agent_.count_lines(retry + std::to_string(retries + 1) + "]"), 1);
}

}  // namespace
