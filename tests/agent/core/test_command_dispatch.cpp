#include <gtest/gtest.h>

#include <string>

#include "agent/core/command_intake.h"
#include "agent/core/obd_thread.h"
#include "agent/core/thread_state.h"

namespace {

constexpr int UNCHANGED = -100;  // the dispatcher stores no state

struct DispatchCase {
  const char* name;
  int cmd;
  int result;
  int state;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

// Without a detected ECU and without a broker connection (every publish
// refused), as right after the agent started.
class DispatchWithoutEcu : public testing::TestWithParam<DispatchCase> {
 protected:
  void SetUp() override {
    g_ecu_count = 0;
    g_identification_due = false;
    change_obd2_thrd_state(OBD2_STATE_CMD_EXEC);
  }
};

TEST_P(DispatchWithoutEcu, StoresTheNextState) {
  const DispatchCase& c = GetParam();
  EXPECT_EQ(handle_received_cmd(c.cmd), c.result);
  EXPECT_EQ(g_obd2_com_thrd_state.load(), c.state == UNCHANGED ? OBD2_STATE_CMD_EXEC : c.state);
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
        DispatchCase{"ClearDtcDoesNothing", 4, 1, UNCHANGED},
        DispatchCase{"InfoIdle", 7, 1, OBD2_STATE_IDLE},
        DispatchCase{"Reload", 10, 1, OBD2_STATE_CONFIG_LOAD},
        DispatchCase{"LoginIdle", 11, 1, OBD2_STATE_IDLE},
        DispatchCase{"NoCmd", -1, 1, UNCHANGED},
        DispatchCase{"Thirteen", 13, 1, UNCHANGED},
        DispatchCase{"Eight", 8, 1, UNCHANGED},
        DispatchCase{"Nine", 9, 1, UNCHANGED},
        DispatchCase{"Twelve", 12, 1, UNCHANGED},
        DispatchCase{"NegativeValue", -7, 1, UNCHANGED}),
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
  EXPECT_EQ(g_obd2_com_thrd_state.load(), c.state == UNCHANGED ? OBD2_STATE_CMD_EXEC : c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DispatchWithIdentificationDue,
    testing::Values(DispatchCase{"IdleDetects", 3, 1, OBD2_STATE_MODE_DETECT},
                    DispatchCase{"InfoIdleDetects", 7, 1, OBD2_STATE_MODE_DETECT},
                    DispatchCase{"LoginIdleDetects", 11, 1, OBD2_STATE_MODE_DETECT},
                    DispatchCase{"ReadDtcStillGoesIdle", 1, 0, OBD2_STATE_IDLE},
                    DispatchCase{"ReloadStillReloads", 10, 1, OBD2_STATE_CONFIG_LOAD}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

}  // namespace
