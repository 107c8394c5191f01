// Reading a relay packet ({"TYP":2, ..., "DATA":{"params":{"DO":{"DO0":1, ...}}}})
// into the relay states.
#pragma once

// Sets the state of each relay the packet names with a number; 1 on success,
// 0 (relays unchanged) when the text is not JSON or lacks DATA, params or DO.
int parse_do_packet(const char* text);
