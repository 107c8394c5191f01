/*
 * Checks how the agent explains that no ECU was found: classification of bus and controller state,
 * the cause given when bring-up fails, and the record of error frames behind the classification.
 * The classifier takes a filled struct and needs no hardware, bring-up is tested through a
 * replaced table of link calls, and the record is process-wide state that reading empties.
 */
#include <gtest/gtest.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>

#include <cerrno>
#include <string>

#include "agent/bus/can_interface.h"
#include "agent/bus/no_ecu_cause.h"

namespace {

constexpr int ACTIVE = CAN_STATE_ERROR_ACTIVE;
constexpr int PASSIVE = CAN_STATE_ERROR_PASSIVE;
constexpr int BUS_OFF = CAN_STATE_BUS_OFF;
constexpr uint8_t TX_PASSIVE = CAN_ERR_CRTL_TX_PASSIVE;
constexpr uint8_t RX_PASSIVE = CAN_ERR_CRTL_RX_PASSIVE;

// The rows fix an order of precedence: no interface, refused, bus-off, missing acknowledgement,
// error-passive, and a quiet bus when none applies. Rows with several symptoms at once show which
// one wins.
TEST(NoEcuCause, ClassifiesWhatTheBusAndTheControllerReport) {
  const struct {
    const char* what;
    bool link;
    // When false, the state and both counters are ignored, so 300 and 300 still give a quiet bus.
    // Error frames count all the same.
    bool known;
    int state;
    // Error-passive starts at 128 in either counter, 127 being still quiet, and a transmit count
    // of 256 means bus-off. That value would not fit in 8 bits.
    uint16_t tx, rx;
    canid_t classes;
    uint8_t controller;
    bool refused;
    const char* cause;
  } cases[] = {
      {"interface gone, even with refusals and bus-off", false, true, BUS_OFF, 256, 0,
       CAN_ERR_BUSOFF, 0, true, "no_interface"},
      {"negative answers prove the bus works", true, true, PASSIVE, 130, 0, CAN_ERR_ACK, 0, true,
       "refused"},
      {"controller reports bus-off", true, true, BUS_OFF, 0, 0, 0, 0, false, "bus_off"},
      {"restarted already, the bus-off frame tells", true, true, ACTIVE, 0, 0,
       CAN_ERR_BUSOFF | CAN_ERR_RESTARTED, 0, false, "bus_off"},
      {"transmit counter past 255", true, true, PASSIVE, 256, 0, 0, 0, false, "bus_off"},
      {"bus-off beats missing acknowledgements", true, true, ACTIVE, 0, 0,
       CAN_ERR_BUSOFF | CAN_ERR_ACK, 0, false, "bus_off"},
      {"lone node: passive by acknowledgement errors alone", true, true, PASSIVE, 128, 0,
       CAN_ERR_ACK, 0, false, "no_ack"},
      {"acknowledgement errors, state unknown", true, false, 0, 0, 0, CAN_ERR_ACK, 0, false,
       "no_ack"},
      {"controller reports error-passive", true, true, PASSIVE, 0, 0, 0, 0, false,
       "error_passive"},
      {"transmit counter at 128", true, true, ACTIVE, 128, 0, 0, 0, false, "error_passive"},
      {"receive counter at 128", true, true, ACTIVE, 0, 128, 0, 0, false, "error_passive"},
      {"passive state frame, back to active since", true, true, ACTIVE, 0, 0, CAN_ERR_CRTL,
       RX_PASSIVE, false, "error_passive"},
      {"transmit passive frame", true, false, 0, 0, 0, CAN_ERR_CRTL, TX_PASSIVE, false,
       "error_passive"},
      {"counters just below passive", true, true, CAN_STATE_ERROR_WARNING, 127, 127, 0, 0, false,
       "quiet_bus"},
      {"warning frame only", true, true, ACTIVE, 0, 0, CAN_ERR_CRTL, CAN_ERR_CRTL_TX_WARNING,
       false, "quiet_bus"},
      {"acknowledged, no error, no answer", true, true, ACTIVE, 0, 0, 0, 0, false, "quiet_bus"},
      {"counters of an unknown state are not read", true, false, 0, 300, 300, 0, 0, false,
       "quiet_bus"},
  };
  for (const auto& c : cases) {
    // Adds the row's description to a failure, which would otherwise not tell which row it came
    // from.
    SCOPED_TRACE(c.what);
    cause_inputs in{};
    in.link_usable = c.link;
    in.state_known = c.known;
    in.controller_state = c.state;
    in.tx_errors = c.tx;
    in.rx_errors = c.rx;
    in.errors = {c.classes, c.controller};
    in.refusals_seen = c.refused;
    EXPECT_STREQ(no_ecu_cause_word(classify_no_ecu(in)), c.cause);
  }
}

// The bring-up's cause asks the controller: one that does not answer is not
// there; one that answers was refused a step for another reason.
int state_fails(const char*, int*) {
  errno = ENODEV;
  return -1;
}
// Even a controller that is bus-off has answered, so it counts as present.
int state_bus_off(const char*, int* state) {
  *state = CAN_STATE_BUS_OFF;
  return 0;
}

TEST(NoEcuCause, BringUpFailureNamesAMissingController) {
  can_link_calls saved = g_can_link_calls;
  g_can_link_calls.get_state = state_fails;
  const char* missing = can_setup_failure_cause("can0");
  g_can_link_calls.get_state = state_bus_off;
  const char* present = can_setup_failure_cause("can0");
  // Restored before the checks, so the stub does not stay in place for other tests.
  g_can_link_calls = saved;
  EXPECT_STREQ(missing, "no_interface");
  EXPECT_EQ(present, nullptr);
}

// The record of error frames is taken whole, once.
TEST(NoEcuCause, ErrorFramesAreRecordedUntilTaken) {
  // Empties what earlier tests may have recorded.
  take_can_errors_seen();
  can_frame frame{};
  frame.can_id = CAN_ERR_FLAG | CAN_ERR_CRTL;
  frame.can_dlc = CAN_ERR_DLC;
  frame.data[1] = TX_PASSIVE;
  testing::internal::CaptureStdout();
  log_can_error_frame(frame);
  frame.can_id = CAN_ERR_FLAG | CAN_ERR_ACK;
  // The second frame has no controller detail; the first one's must survive it, since the record
  // merges frames instead of keeping the latest.
  frame.data[1] = 0;
  log_can_error_frame(frame);
  testing::internal::GetCapturedStdout();
  can_errors_seen first = take_can_errors_seen();
  can_errors_seen second = take_can_errors_seen();
  EXPECT_EQ(first.classes, CAN_ERR_CRTL | CAN_ERR_ACK);
  EXPECT_EQ(first.controller, TX_PASSIVE);
  EXPECT_EQ(second.classes, 0u);
  EXPECT_EQ(second.controller, 0u);
}

}  // namespace
