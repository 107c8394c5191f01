// Family-1 commands: intake on the MQTT callback thread, parse and dispatch
// on the OBD communication thread.
#pragma once

#include <cstddef>

// Holds every text the MQTT link delivers (1023 bytes) and the terminator.
inline constexpr size_t CAN_CMD_SIZE = 1024;

// The last command text received; written by the intake and read by the
// parse, both under obd_state_mutex.
extern char g_can_cmd[CAN_CMD_SIZE];

// Stores the command text and moves the OBD thread to its command state.
void command_for_can(const char* text);
// The CMD number of the stored command, -1 when it has none. The OBD thread
// calls it holding obd_state_mutex, together with its store of the next
// state, so that a command arriving meanwhile is neither read half-written
// nor overwritten by that store.
int parse_received_cmd();
// 1 when the command was executed or needs no action, 0 when it failed.
int handle_received_cmd(int cmd);
