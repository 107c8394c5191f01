#include "agent/bus/no_ecu_cause.h"

#include <linux/can/error.h>
#include <linux/can/netlink.h>

#include "agent/bus/can_interface.h"
#include "agent/bus/can_link_watch.h"

namespace {

// ISO 11898-1: error-passive from 128 on, bus-off beyond 255.
constexpr uint16_t PASSIVE_COUNT = 128;
constexpr uint16_t BUS_OFF_COUNT = 256;

constexpr uint8_t PASSIVE_STATES = CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE;

bool went_bus_off(const cause_inputs& in) {
  if (in.errors.classes & CAN_ERR_BUSOFF) return true;
  return in.state_known && (in.controller_state == CAN_STATE_BUS_OFF || in.tx_errors >= BUS_OFF_COUNT);
}

bool went_passive(const cause_inputs& in) {
  if ((in.errors.classes & CAN_ERR_CRTL) && (in.errors.controller & PASSIVE_STATES)) return true;
  return in.state_known && (in.controller_state == CAN_STATE_ERROR_PASSIVE ||
                            in.tx_errors >= PASSIVE_COUNT || in.rx_errors >= PASSIVE_COUNT);
}

}  // namespace

no_ecu_cause classify_no_ecu(const cause_inputs& in) {
  if (!in.link_usable) return no_ecu_cause::no_interface;
  if (in.refusals_seen) return no_ecu_cause::refused;
  if (went_bus_off(in)) return no_ecu_cause::bus_off;
  if (in.errors.classes & CAN_ERR_ACK) return no_ecu_cause::no_ack;
  if (went_passive(in)) return no_ecu_cause::error_passive;
  return no_ecu_cause::quiet_bus;
}

const char* no_ecu_cause_word(no_ecu_cause cause) {
  switch (cause) {
    case no_ecu_cause::no_interface: return "no_interface";
    case no_ecu_cause::bus_off: return "bus_off";
    case no_ecu_cause::error_passive: return "error_passive";
    case no_ecu_cause::no_ack: return "no_ack";
    case no_ecu_cause::refused: return "refused";
    case no_ecu_cause::quiet_bus: break;
  }
  return "quiet_bus";
}

no_ecu_cause observe_no_ecu_cause(const char* ifname, bool refusals_seen) {
  cause_inputs in{};
  in.link_usable = can_link_fault(ifname) == nullptr;
  in.refusals_seen = refusals_seen;
  in.errors = take_can_errors_seen();
  struct can_berr_counter counters = {0, 0};
  int state = CAN_STATE_ERROR_ACTIVE;
  // Not every driver keeps counters (EOPNOTSUPP): the state alone then.
  if (g_can_link_calls.get_state(ifname, &state) == 0) {
    in.state_known = true;
    in.controller_state = state;
    if (g_can_link_calls.get_berr_counter(ifname, &counters) == 0) {
      in.tx_errors = counters.txerr;
      in.rx_errors = counters.rxerr;
    }
  }
  return classify_no_ecu(in);
}

const char* can_setup_failure_cause(const char* ifname) {
  // A controller that does not even report its state is not there; one that
  // does was refused a step (a bit rate, the rights to configure it).
  int state = 0;
  if (g_can_link_calls.get_state(ifname, &state) != 0)
    return no_ecu_cause_word(no_ecu_cause::no_interface);
  return nullptr;
}
