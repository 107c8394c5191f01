#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "agent/core/command_intake.h"
#include "agent/core/obd_thread.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/thread_state.h"
#include "tests/agent/messaging/stdout_capture.h"

namespace {

// The line of every command taken is a debug line.
TEST(CommandIntake, TakeLogsTypAndCmdAndReturnsTheCmd) {
  for (bool debug : {false, true}) {
    agent_log_set_debug(debug);
    command_for_can(1, 3);
    stdout_capture out;
    EXPECT_EQ(take_received_cmd(), 3);
    EXPECT_EQ(out.finish(), debug ? "[DEBUG] TYP=1, CMD=3\n" : "") << "debug lines " << debug;
  }
  agent_log_set_debug(false);
}

TEST(CommandIntake, NewerCommandReplacesTheStoredOne) {
  command_for_can(1, 4);
  command_for_can(1, -1);
  EXPECT_EQ(take_received_cmd(), -1);
}

TEST(CommandIntake, StoresTheCommandState) {
  change_obd2_thrd_state(obd_state::idle);
  command_for_can(1, 1);
  EXPECT_EQ(g_obd2_com_thrd_state.load(), obd_state::cmd_received);
}

// The intake waits while the OBD thread holds the lock (an idle pass).
TEST(CommandIntake, WaitsForTheIdlePassLock) {
  change_obd2_thrd_state(obd_state::idle);
  std::atomic<bool> stored{false};
  std::thread intake;
  {
    std::lock_guard<std::mutex> idle_pass(obd_state_mutex);
    intake = std::thread([&] {
      command_for_can(1, 2);
      stored = true;
    });
    for (int i = 0; i < 1000 && !stored; ++i) std::this_thread::yield();
    EXPECT_FALSE(stored);
    EXPECT_EQ(g_obd2_com_thrd_state.load(), obd_state::idle);
  }
  intake.join();
  EXPECT_EQ(g_obd2_com_thrd_state.load(), obd_state::cmd_received);
  EXPECT_EQ(take_received_cmd(), 2);
}

// Commands replacing each other while the take reads: every take, under
// obd_state_mutex as the OBD thread runs it, sees one whole command (its TYP
// and CMD together), never a mix of two.
TEST(CommandIntake, TakeNeverSeesHalfOfACommand) {
  agent_log_set_debug(true);  // the take's line shows what it saw
  command_for_can(1, 2);
  std::atomic<bool> done{false};
  std::thread intake([&] {
    for (int i = 0; !done; ++i) i % 2 ? command_for_can(7, 1111111) : command_for_can(1, 2);
  });
  for (int i = 0; i < 2000; ++i) {
    int cmd = 0;
    std::string line;
    {
      std::lock_guard<std::mutex> lock(obd_state_mutex);
      stdout_capture out;
      cmd = take_received_cmd();
      line = out.finish();
    }
    ASSERT_TRUE((cmd == 1111111 && line == "[DEBUG] TYP=7, CMD=1111111\n") ||
                (cmd == 2 && line == "[DEBUG] TYP=1, CMD=2\n"))
        << cmd << " " << line;
  }
  done = true;
  intake.join();
  agent_log_set_debug(false);
}

}  // namespace
