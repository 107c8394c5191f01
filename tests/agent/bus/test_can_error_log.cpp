/*
 * Checks the warning line that log_can_error_frame prints for a SocketCAN error frame, by filling
 * in frames by hand and comparing the captured standard output. The error classes are bits of
 * can_id and the controller's state is in data[1]; both end up in one line. The logger remembers
 * what it printed, so a repeated line is left out of the output, and neighbouring cases in a table
 * have to differ.
 */
#include <gtest/gtest.h>
#include <linux/can/error.h>

#include <string>

#include "agent/bus/can_error_log.h"

namespace {

// Names follow the order of the bits, with the controller states after the classes:
// acknowledgement (0x20) comes before bus-off (0x40), however the case combines them. A frame
// without any class bit still gets a line.
TEST(CanErrorLog, OneLineNamingTheClassesAndTheControllerState) {
  const struct {
    canid_t classes;
    uint8_t controller;
    const char* line;
  } cases[] = {
      {CAN_ERR_BUSOFF, 0, "OBD2 WARN: CAN error frame: bus-off\n"},
      {CAN_ERR_ACK, 0, "OBD2 WARN: CAN error frame: no acknowledgement\n"},
      {CAN_ERR_TX_TIMEOUT, 0, "OBD2 WARN: CAN error frame: transmit time-out\n"},
      {CAN_ERR_RESTARTED, 0, "OBD2 WARN: CAN error frame: controller restarted\n"},
      {CAN_ERR_CRTL, CAN_ERR_CRTL_TX_PASSIVE,
       "OBD2 WARN: CAN error frame: controller, transmit error-passive\n"},
      {CAN_ERR_CRTL | CAN_ERR_BUSERROR, CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING,
       "OBD2 WARN: CAN error frame: controller, bus error, receive warning, transmit warning\n"},
      {CAN_ERR_ACK | CAN_ERR_BUSOFF, 0, "OBD2 WARN: CAN error frame: no acknowledgement, bus-off\n"},
      {0, 0, "OBD2 WARN: CAN error frame: unknown class\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    can_frame frame{};
    frame.can_id = CAN_ERR_FLAG | c.classes;
    frame.can_dlc = CAN_ERR_DLC;
    frame.data[1] = c.controller;
    testing::internal::CaptureStdout();
    log_can_error_frame(frame);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
}

// A controller alone on the bus reports the same error at every request:
// the same line again soon after is a debug line; another one is logged.
TEST(CanErrorLog, TheSameErrorAgainIsADebugLine) {
  can_frame frame{};
  frame.can_id = CAN_ERR_FLAG | CAN_ERR_TX_TIMEOUT | CAN_ERR_ACK;
  frame.can_dlc = CAN_ERR_DLC;
  const std::string line = "OBD2 WARN: CAN error frame: transmit time-out, no acknowledgement\n";
  // The first call prints the warning; the two repeats leave standard output empty.
  for (const char* expected : {line.c_str(), "", ""}) {
    testing::internal::CaptureStdout();
    log_can_error_frame(frame);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  }
  // A different class is printed at once, although the previous line came just before it.
  frame.can_id = CAN_ERR_FLAG | CAN_ERR_BUSOFF;
  testing::internal::CaptureStdout();
  log_can_error_frame(frame);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "OBD2 WARN: CAN error frame: bus-off\n");
}

// Every class and controller state at once still fits the line whole.
TEST(CanErrorLog, AllClassesFitOneLine) {
  can_frame frame{};
  // CAN_ERR_MASK sets all 29 class bits and 0xFF all controller bits, which gives the longest line
  // the logger can be asked for.
  frame.can_id = CAN_ERR_FLAG | CAN_ERR_MASK;
  frame.can_dlc = CAN_ERR_DLC;
  frame.data[1] = 0xFF;
  testing::internal::CaptureStdout();
  log_can_error_frame(frame);
  std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(line.rfind("OBD2 WARN: CAN error frame: transmit time-out, ", 0), 0u) << line;
  EXPECT_NE(line.find(", controller restarted, receive overflow, "), std::string::npos) << line;
  // The last 21 characters are the final state's name and the newline. A line cut short would lose
  // them, and the check below makes sure that this newline is the only one.
  EXPECT_EQ(line.substr(line.size() - 21), "back to error-active\n") << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

}  // namespace
