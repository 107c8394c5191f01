#include <gtest/gtest.h>

#include <string>

#include "agent/core/command_intake.h"
#include "agent/core/obd_thread.h"
#include "agent/ground/thread_state.h"
#include "agent/messaging/publish_hold.h"

namespace {

struct DispatchCase {
  const char* name;
  int cmd;
  int result;
  int state;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

// Without a detected ECU, and with the link down after its first connection
// (every publish refused, none held).
class DispatchWithoutEcu : public testing::TestWithParam<DispatchCase> {
 protected:
  void SetUp() override {
    release_held_publishes([](int, const char*) { return 1; });
    g_ecu_count = 0;
    g_identification_due = false;
    change_obd2_thrd_state(OBD2_STATE_CMD_EXEC);
  }
};

TEST_P(DispatchWithoutEcu, StoresTheNextState) {
  const DispatchCase& c = GetParam();
  EXPECT_EQ(handle_received_cmd(c.cmd), c.result);
  EXPECT_EQ(g_obd2_com_thrd_state.load(), c.state);
}

// The intake stored the next command while this one ran: whatever this one
// leads to, the thread goes on to parse that newer command. Only the reload
// still runs first (the newer command then follows the set-up).
TEST_P(DispatchWithoutEcu, KeepsACommandStoredMeanwhile) {
  const DispatchCase& c = GetParam();
  change_obd2_thrd_state(OBD2_STATE_CMD_RECEIVED);
  EXPECT_EQ(handle_received_cmd(c.cmd), c.result);
  EXPECT_EQ(g_obd2_com_thrd_state.load(),
            c.cmd == 10 ? OBD2_STATE_CONFIG_LOAD : OBD2_STATE_CMD_RECEIVED);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DispatchWithoutEcu,
    testing::Values(
        // "COMER" cannot be published: failure, but idle at once all the same.
        DispatchCase{"ReadDtcGoesIdle", 1, 0, OBD2_STATE_IDLE},
        DispatchCase{"LiveGoesIdle", 2, 0, OBD2_STATE_IDLE},
        DispatchCase{"ReadinessGoesIdle", 5, 0, OBD2_STATE_IDLE},
        DispatchCase{"FreezeFrameGoesIdle", 6, 0, OBD2_STATE_IDLE},
        DispatchCase{"Idle", 3, 1, OBD2_STATE_IDLE},
        // No ECU known: nothing to clear, idle after the count line.
        DispatchCase{"ClearDtcGoesIdle", 4, 1, OBD2_STATE_IDLE},
        DispatchCase{"InfoIdle", 7, 1, OBD2_STATE_IDLE},
        DispatchCase{"Reload", 10, 1, OBD2_STATE_CONFIG_LOAD},
        DispatchCase{"LoginIdle", 11, 1, OBD2_STATE_IDLE},
        // Commands without an action end in idle, so the heartbeat goes on.
        DispatchCase{"NoCmdGoesIdle", -1, 1, OBD2_STATE_IDLE},
        DispatchCase{"ZeroGoesIdle", 0, 1, OBD2_STATE_IDLE},
        DispatchCase{"ThirteenGoesIdle", 13, 1, OBD2_STATE_IDLE},
        DispatchCase{"EightGoesIdle", 8, 1, OBD2_STATE_IDLE},
        DispatchCase{"NineGoesIdle", 9, 1, OBD2_STATE_IDLE},
        DispatchCase{"TwelveGoesIdle", 12, 1, OBD2_STATE_IDLE},
        DispatchCase{"NegativeValueGoesIdle", -7, 1, OBD2_STATE_IDLE}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// The heartbeat found the ECU back and started detection: the idle commands
// the panel sends on seeing that status lead to detection, not to idle; the
// other commands are unchanged by it.
class DispatchWithIdentificationDue : public DispatchWithoutEcu {
 protected:
  void SetUp() override {
    DispatchWithoutEcu::SetUp();
    g_identification_due = true;
  }
  void TearDown() override { g_identification_due = false; }
};

TEST_P(DispatchWithIdentificationDue, StoresTheNextState) {
  const DispatchCase& c = GetParam();
  EXPECT_EQ(handle_received_cmd(c.cmd), c.result);
  EXPECT_EQ(g_obd2_com_thrd_state.load(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DispatchWithIdentificationDue,
    testing::Values(DispatchCase{"IdleDetects", 3, 1, OBD2_STATE_MODE_DETECT},
                    DispatchCase{"InfoIdleDetects", 7, 1, OBD2_STATE_MODE_DETECT},
                    DispatchCase{"LoginIdleDetects", 11, 1, OBD2_STATE_MODE_DETECT},
                    DispatchCase{"EightDetects", 8, 1, OBD2_STATE_MODE_DETECT},
                    DispatchCase{"ClearWithoutEcuDetects", 4, 1, OBD2_STATE_MODE_DETECT},
                    DispatchCase{"ReadDtcStillGoesIdle", 1, 0, OBD2_STATE_IDLE},
                    DispatchCase{"ReadinessStillGoesIdle", 5, 0, OBD2_STATE_IDLE},
                    DispatchCase{"FreezeFrameStillGoesIdle", 6, 0, OBD2_STATE_IDLE},
                    DispatchCase{"ReloadStillReloads", 10, 1, OBD2_STATE_CONFIG_LOAD}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

}  // namespace
