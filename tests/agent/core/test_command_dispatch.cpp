#include <gtest/gtest.h>

#include <string>

#include "agent/core/command_dispatch.h"
#include "agent/core/obd_thread.h"
#include "agent/ground/ecu_list.h"
#include "agent/ground/thread_state.h"
#include "agent/messaging/publish_hold.h"

namespace {

struct DispatchCase {
  const char* name;
  int cmd;
  int result;
  obd_state state;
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
    change_obd2_thrd_state(obd_state::cmd_exec);
  }
};

TEST_P(DispatchWithoutEcu, StoresTheNextState) {
  const DispatchCase& c = GetParam();
  EXPECT_EQ(handle_received_cmd(c.cmd), c.result);
  EXPECT_EQ(g_obd2_com_thrd_state.load(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DispatchWithoutEcu,
    testing::Values(
        // "COMER" cannot be published: failure, but idle at once all the same.
        DispatchCase{"ReadDtcGoesIdle", 1, 0, obd_state::idle},
        DispatchCase{"LiveGoesIdle", 2, 0, obd_state::idle},
        DispatchCase{"ReadinessGoesIdle", 5, 0, obd_state::idle},
        DispatchCase{"FreezeFrameGoesIdle", 6, 0, obd_state::idle},
        DispatchCase{"Idle", 3, 1, obd_state::idle},
        // No ECU known: nothing to clear, idle after the count line.
        DispatchCase{"ClearDtcGoesIdle", 4, 1, obd_state::idle},
        DispatchCase{"InfoIdle", 7, 1, obd_state::idle},
        DispatchCase{"Reload", 10, 1, obd_state::config_load},
        DispatchCase{"LoginIdle", 11, 1, obd_state::idle},
        // Commands without an action end in idle, so the heartbeat goes on.
        DispatchCase{"NoCmdGoesIdle", -1, 1, obd_state::idle},
        DispatchCase{"ZeroGoesIdle", 0, 1, obd_state::idle},
        DispatchCase{"ThirteenGoesIdle", 13, 1, obd_state::idle},
        DispatchCase{"EightGoesIdle", 8, 1, obd_state::idle},
        DispatchCase{"NineGoesIdle", 9, 1, obd_state::idle},
        DispatchCase{"TwelveGoesIdle", 12, 1, obd_state::idle},
        DispatchCase{"NegativeValueGoesIdle", -7, 1, obd_state::idle}),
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
    testing::Values(DispatchCase{"IdleDetects", 3, 1, obd_state::mode_detect},
                    DispatchCase{"InfoIdleDetects", 7, 1, obd_state::mode_detect},
                    DispatchCase{"LoginIdleDetects", 11, 1, obd_state::mode_detect},
                    DispatchCase{"EightDetects", 8, 1, obd_state::mode_detect},
                    DispatchCase{"ClearWithoutEcuDetects", 4, 1, obd_state::mode_detect},
                    DispatchCase{"ReadDtcStillGoesIdle", 1, 0, obd_state::idle},
                    DispatchCase{"ReadinessStillGoesIdle", 5, 0, obd_state::idle},
                    DispatchCase{"FreezeFrameStillGoesIdle", 6, 0, obd_state::idle},
                    DispatchCase{"ReloadStillReloads", 10, 1, obd_state::config_load}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

}  // namespace
