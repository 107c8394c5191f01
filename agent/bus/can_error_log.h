// One log line per CAN error frame the sockets receive.
#pragma once

#include <linux/can.h>

// Prints "OBD2 WARN: CAN error frame: ..." naming the frame's error classes
// (and the controller's state for controller frames).
void log_can_error_frame(const struct can_frame& frame);
