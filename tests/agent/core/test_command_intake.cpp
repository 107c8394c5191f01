#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/command_intake.h"
#include "agent/ground/agent_log.h"
#include "agent/messaging/publish_hold.h"
#include "tests/agent/messaging/stdout_capture.h"

namespace {

class Intake : public testing::Test {
 protected:
  void SetUp() override { received_commands().clear(); }
  void TearDown() override {
    received_commands().clear();
    agent_log_set_debug(false);
  }
};

// The line of every command taken is a debug line.
TEST_F(Intake, TakeLogsTypAndCmdOfTheOldestCommand) {
  for (bool debug : {false, true}) {
    agent_log_set_debug(debug);
    command_for_can(1, 5);
    command_for_can(1, 6);
    stdout_capture out;
    int cmd = 0;
    ASSERT_TRUE(take_received_cmd(&cmd));
    EXPECT_EQ(cmd, 5);
    EXPECT_EQ(out.finish(), debug ? "[DEBUG] TYP=1, CMD=5\n" : "") << "debug lines " << debug;
    ASSERT_TRUE(take_received_cmd(&cmd));
    EXPECT_EQ(cmd, 6);
    EXPECT_FALSE(command_waiting());
    EXPECT_FALSE(take_received_cmd(&cmd));
  }
}

// The intake never blocks and never stores the OBD thread's state: a
// refused or replaced command is a debug line where it happens (a flood
// would otherwise fill the journal; the published notice is logged once).
TEST_F(Intake, LogsARefusalAndAReplacement) {
  agent_log_set_debug(true);
  for (size_t i = 0; i < command_queue::CAPACITY - 1; ++i) command_for_can(1, 1);
  stdout_capture out;
  command_for_can(1, 2);
  command_for_can(1, 3);
  command_for_can(1, 4);
  EXPECT_EQ(out.finish(),
            "OBD2 WARN: Command 2 superseded by command 3\n"
            "OBD2 WARN: Command queue full, command 4 refused\n");
}

// What is owed is published as status packets with the command's number and
// how many commands they cover, once each (here held until the link's first
// connection, then sent).
std::vector<std::string> s_published;

TEST_F(Intake, OwedStatusesArePublishedOnce) {
  s_published.clear();
  reopen_publish_hold();
  for (size_t i = 0; i < command_queue::CAPACITY; ++i) command_for_can(1, 1);
  command_for_can(1, 4);
  command_for_can(1, 4);
  publish_command_notices();
  publish_command_notices();
  command_for_can(1, 5);
  publish_command_notices();
  release_held_publishes([](int, const char* text) {
    s_published.push_back(text);
    return 1;
  });
  EXPECT_EQ(s_published,
            (std::vector<std::string>{
                R"({"TYP":1,"CMD":4,"ERROR":1,"DATA":{"msg":"QUEUEFULL","count":2}})",
                R"({"TYP":1,"CMD":5,"ERROR":1,"DATA":{"msg":"QUEUEFULL","count":1}})"}));
}

}  // namespace
