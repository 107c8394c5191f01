// Why no ECU answers, from what the interface, the controller and the bus
// report: the word the "NOECU" and "CANERR" status packets carry as "CAUSE".
#pragma once

#include <cstdint>

#include "agent/bus/can_error_log.h"

enum class no_ecu_cause {
  no_interface,   // the CAN interface is missing, down, or lost under the sockets
  bus_off,        // the controller went bus-off: bit rate, wiring, termination
  error_passive,  // the controller is error-passive: frames are damaged on the bus
  no_ack,         // requests go out but no node acknowledges them: nothing on the bus
  quiet_bus,      // requests are acknowledged, no error, no answer: ignition off
  refused,        // an ECU answers, but only with negative answers
};

// Everything the classification looks at, gathered just as the ECU is found
// missing.
struct cause_inputs {
  bool link_usable;      // the interface exists, is up and the sockets are bound to it
  bool state_known;      // the controller reported its state and counters
  int controller_state;  // CAN_STATE_* when known
  uint16_t tx_errors;    // the controller's error counters when known
  uint16_t rx_errors;
  can_errors_seen errors;  // error frames since the last classification
  bool refusals_seen;      // the requests were answered negatively
};

// The cause in the order a technician would check: an interface that is not
// there, an answer that was a refusal (the bus then works), a controller off
// the bus, missing acknowledgements (a lone node goes error-passive on those
// alone, so they name the cause before the passive state does), damaged
// frames; else the bus is quiet.
no_ecu_cause classify_no_ecu(const cause_inputs& inputs);

// "no_interface", "bus_off", "error_passive", "no_ack", "quiet_bus", "refused".
const char* no_ecu_cause_word(no_ecu_cause cause);

// Gathers the inputs for interface `ifname` (link, controller state and
// counters through netlink, the error frames recorded since the last call)
// and classifies them.
no_ecu_cause observe_no_ecu_cause(const char* ifname, bool refusals_seen);

// "no_interface" when the controller of `ifname` cannot be found at all,
// else null: why a bring-up failed, where the reason is one of the causes.
const char* can_setup_failure_cause(const char* ifname);
