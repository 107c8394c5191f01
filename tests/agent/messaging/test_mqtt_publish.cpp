// The publish path against a real broker, and its safety while the link
// thread rebuilds the client under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "agent/ground/agent_log.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/messaging/publish_hold.h"
#include "common/protocol.h"
#include "harness.h"
#include "stdout_capture.h"

namespace {

// Brings the link up the way its thread does, without the thread.
bool link_up() { return mqtt_init() && mqtt_connect() && mqtt_subscriber_topics(); }

// Once the link has been up, a publish while it is down (no payload buffer
// after a disconnect) is refused at once, without a line: its caller logs it.
TEST(Publish, RefusedSilentlyWithoutPayloadBufferAfterTheFirstConnection) {
  release_held_publishes([](int, const char*) { return 1; });  // as at the first connection
  MQTT_Disconnect();
  stdout_capture out;
  int result = MQTT_Publish_Data(TOPIC_SLOT_RESP, "{}");
  EXPECT_EQ(out.finish(), "");
  EXPECT_EQ(result, 0);
}

class PublishToBroker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.start());
    probe_.subscribe(protocol::TOPIC_APP_TO_UI);
    probe_.subscribe(protocol::TOPIC_UI_TO_APP);
    ASSERT_TRUE(probe_.connect());
    ASSERT_TRUE(link_up());
  }
  void TearDown() override { MQTT_Disconnect(); }

  harness::broker broker_;
  harness::mqtt_probe probe_;
};

TEST_F(PublishToBroker, SendsTheTextAndLogsIt) {
  const std::string text = R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})";
  stdout_capture out;
  int result = MQTT_Publish_Data(TOPIC_SLOT_RESP, text.c_str());
  EXPECT_EQ(out.finish(), "INTER_MQTT_INFO :::: Payload [" + text + "] Len[" + std::to_string(text.size()) + "]\n");
  ASSERT_EQ(result, 1);
  ASSERT_TRUE(probe_.wait_for_payload(protocol::TOPIC_APP_TO_UI, text));
  harness::mqtt_message m = probe_.messages().back();
  EXPECT_EQ(m.qos, 1);
  EXPECT_FALSE(m.retained);
}

// A quiet publish (the live reply) goes out as always; its echo is a debug line.
TEST_F(PublishToBroker, QuietPublishIsEchoedOnlyWithDebugLines) {
  const std::string text = "{\n  \"TYP\": 1,\n  \"CMD\": 3,\n  \"DATA\": {\"ENGRPM\": \"1726.00\"}\n}";
  const std::string echo = "INTER_MQTT_INFO :::: Payload [" + text + "] Len[" + std::to_string(text.size()) + "]\n";
  for (bool debug : {false, true}) {
    agent_log_set_debug(debug);
    stdout_capture out;
    int result = MQTT_Publish_Data_quietly(TOPIC_SLOT_RESP, text.c_str());
    EXPECT_EQ(out.finish(), debug ? echo : "") << "debug lines " << debug;
    EXPECT_EQ(result, 1);
    const size_t sent = debug ? 2 : 1;
    ASSERT_TRUE(probe_.wait_for([&](const std::vector<harness::mqtt_message>& messages) {
      return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const auto& m) {
               return m.payload == text;
             })) == sent;
    }));
  }
  agent_log_set_debug(false);
}

TEST_F(PublishToBroker, FullBufferIsSentWholeAndLongerIsRefused) {
  std::string full(MQTT_PAYLOAD_SIZE, 'x');
  ASSERT_EQ(MQTT_Publish_Data(TOPIC_SLOT_RESP, full.c_str()), 1);
  ASSERT_TRUE(probe_.wait_for_payload(protocol::TOPIC_APP_TO_UI, full));

  std::string too_long(MQTT_PAYLOAD_SIZE + 1, 'y');
  stdout_capture out;
  int result = MQTT_Publish_Data(TOPIC_SLOT_RESP, too_long.c_str());
  EXPECT_EQ(out.finish(),
            "INTR_MQTT_ERROR : Payload too long [4001] for the 4000-byte buffer, not sent\n");
  EXPECT_EQ(result, 0);
  // Nothing of it reached the broker: the next message is the only one after it.
  ASSERT_EQ(MQTT_Publish_Data(TOPIC_SLOT_RESP, "after"), 1);
  ASSERT_TRUE(probe_.wait_for_payload(protocol::TOPIC_APP_TO_UI, "after"));
  std::vector<std::string> got = probe_.payloads_on(protocol::TOPIC_APP_TO_UI);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "after");
}

TEST_F(PublishToBroker, SlotChoosesTheTopicAndBadArgumentsAreRefused) {
  stdout_capture out;
  int results[] = {MQTT_Publish_Data(-1, "x"), MQTT_Publish_Data(MQTT_TOPIC_SLOTS, "x"),
                   MQTT_Publish_Data(TOPIC_SLOT_RESP, nullptr)};
  EXPECT_EQ(out.finish(), "");
  for (int r : results) EXPECT_EQ(r, 0);
  // Slot 1 is the command topic, which the link also receives (and logs).
  ASSERT_EQ(MQTT_Publish_Data(TOPIC_SLOT_CMD, R"({"TYP": 5})"), 1);
  ASSERT_TRUE(probe_.wait_for_payload(protocol::TOPIC_UI_TO_APP, R"({"TYP": 5})"));
}

// The OBD thread publishes while the link thread connects, disconnects and
// destroys the client: under the sanitizers this shows any publish that
// touches a freed buffer or handle, or races with their replacement.
TEST_F(PublishToBroker, PublishingDuringReconnectsIsSafe) {
  constexpr int CYCLES = 8;
  std::atomic<bool> done{false};
  stdout_capture quiet;
  // A short pause between publishes, as between the OBD thread's: a thread
  // that takes the link's lock again the moment it lets it go starves the
  // link thread, which needs the same lock once it is connected.
  std::thread publisher([&] {
    while (!done.load()) {
      MQTT_Publish_Data(TOPIC_SLOT_RESP, "{\"TYP\":1}");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < CYCLES; ++i) {
    MQTT_Disconnect();
    link_up();
  }
  done.store(true);
  publisher.join();
  quiet.finish();
  probe_.clear();
  ASSERT_EQ(MQTT_Publish_Data(TOPIC_SLOT_RESP, "last"), 1);
  EXPECT_TRUE(probe_.wait_for_payload(protocol::TOPIC_APP_TO_UI, "last"));
}

// Before the link's first connection every publish is held and accepted;
// the held texts go out in order as soon as the link is up, ahead of what
// follows. Of more than the hold takes, the newest are kept.
class PublishBeforeTheFirstConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    MQTT_Disconnect();
    reopen_publish_hold();
    ASSERT_TRUE(broker_.start());
    probe_.subscribe(protocol::TOPIC_APP_TO_UI);
    ASSERT_TRUE(probe_.connect());
  }
  void TearDown() override { MQTT_Disconnect(); }

  harness::broker broker_;
  harness::mqtt_probe probe_;
};

TEST_F(PublishBeforeTheFirstConnection, HeldThenSentInOrder) {
  stdout_capture out;
  for (const char* text : {"one", "two", "three"})
    EXPECT_EQ(MQTT_Publish_Data(TOPIC_SLOT_RESP, text), 1);
  EXPECT_EQ(out.finish(),
            "INTR_MQTT_INFO : Link not up yet, held [one]\n"
            "INTR_MQTT_INFO : Link not up yet, held [two]\n"
            "INTR_MQTT_INFO : Link not up yet, held [three]\n");
  ASSERT_TRUE(link_up());
  ASSERT_EQ(MQTT_Publish_Data(TOPIC_SLOT_RESP, "after"), 1);
  ASSERT_TRUE(probe_.wait_for_payload(protocol::TOPIC_APP_TO_UI, "after"));
  EXPECT_EQ(probe_.payloads_on(protocol::TOPIC_APP_TO_UI),
            (std::vector<std::string>{"one", "two", "three", "after"}));
  EXPECT_EQ(held_publish_count(), 0);
}

TEST_F(PublishBeforeTheFirstConnection, NewestAreKeptWhenTheHoldIsFull) {
  std::vector<std::string> sent;
  stdout_capture quiet;
  for (int i = 0; i < HELD_PUBLISH_SLOTS + 2; ++i) {
    sent.push_back("status " + std::to_string(i));
    EXPECT_EQ(MQTT_Publish_Data(TOPIC_SLOT_RESP, sent.back().c_str()), 1);
  }
  std::string printed = quiet.finish();
  EXPECT_NE(
      printed.find("INTR_MQTT_INFO : Link not up yet, oldest held message dropped [status 1]"),
      std::string::npos);
  ASSERT_TRUE(link_up());
  ASSERT_TRUE(probe_.wait_for_payload(protocol::TOPIC_APP_TO_UI, sent.back()));
  EXPECT_EQ(probe_.payloads_on(protocol::TOPIC_APP_TO_UI),
            std::vector<std::string>(sent.begin() + 2, sent.end()));
}

// A text too long for the hold is refused, not cut.
TEST_F(PublishBeforeTheFirstConnection, TooLongForTheHoldIsRefused) {
  std::string too_long(HELD_PUBLISH_SIZE, 'x');
  stdout_capture out;
  EXPECT_EQ(MQTT_Publish_Data(TOPIC_SLOT_RESP, too_long.c_str()), 0);
  EXPECT_EQ(out.finish(), "");
  EXPECT_EQ(held_publish_count(), 0);
}

}  // namespace
