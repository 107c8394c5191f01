// What the panel last told the agent's relay bank, output by output. Every
// relay packet the panel sends is built here, so the home switches show what
// the relays do: all off until the first packet, as the agent starts them.
#pragma once

#include <map>
#include <string>

// Output number -> 0 off, 1 on, for every output a packet of this process
// named; an output never named is off.
int relay_output_state(int output);

// The relay packet (TYP 2, CMD 1) for `states` (output -> 0 or 1), in the
// panel's text form, members "DO0", "DO1", ... in output order; the states
// count as sent from here on.
std::string relay_packet_text(const std::map<int, int>& states);

// The panel's record of every output named so far.
const std::map<int, int>& relay_outputs_sent();

// Back to the relays' start state (all off), as after a restart of the agent.
void forget_relay_outputs();
