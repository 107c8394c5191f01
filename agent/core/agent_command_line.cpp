#include "agent/core/agent_command_line.h"

namespace {

const char* const DETAILS =
    "With no option it runs until it is stopped: it brings can0 up at the bit rate\n"
    "of /opt/quarn/configs/config.json, detects the ECU, caches what it learns in\n"
    "/opt/quarn/configs/ecu_info.json, serves the panel's commands over the MQTT\n"
    "broker on 127.0.0.1:1883 and drives the twelve relays. One instance runs at a\n"
    "time: a second one exits with status 1 and names the process that runs.\n";

}  // namespace

int agent_command_line(int argc, char* argv[]) {
  const command_line::syntax syntax = {
      "obd-agent", "", "The OBD-II agent: CAN link to the vehicle's ECUs and the relay outputs.",
      {}, 0, 0, DETAILS};
  command_line::parsed parsed;
  return command_line::parse(argc, argv, syntax, &parsed);
}
