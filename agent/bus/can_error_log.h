// One log line per CAN error frame the sockets receive.
#pragma once

#include <linux/can.h>

#include <cstdint>

// Prints "OBD2 WARN: CAN error frame: ..." naming the frame's error classes
// (and the controller's state for controller frames).
void log_can_error_frame(const struct can_frame& frame);

// What the error frames since the last take said of the bus: the error
// classes (CAN_ERR_* of the identifier) and the controller states (data
// byte 1 of controller frames) seen at least once. The controller restarts
// itself after bus-off within a fraction of a second, so by the time an ECU
// is found missing only these frames may still tell that it was off.
struct can_errors_seen {
  canid_t classes;
  uint8_t controller;
};
// Returns what was recorded and starts a new record.
can_errors_seen take_can_errors_seen();
