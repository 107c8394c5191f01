// Family-1 commands: intake on the MQTT callback thread, parse and dispatch
// on the OBD communication thread.
#pragma once

// Stores the command text and moves the OBD thread to its command state.
void command_for_can(const char* text);
// The CMD number of the stored command, -1 when it has none.
int parse_received_cmd();
// 1 when the command was executed or needs no action, 0 when it failed.
int handle_received_cmd(int cmd);
