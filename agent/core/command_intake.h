// Family-1 commands handed from the MQTT callback thread (the link has read
// TYP and CMD from the packet) to the OBD communication thread, through a
// bounded queue taken in order.
#pragma once

#include <chrono>

#include "agent/core/command_queue.h"

// Queues the command. A full queue refuses it, and a newer live or idle
// request replaces an older one still queued; either way the panel is owed a
// status saying so, which the OBD thread publishes. Never blocks on the OBD
// thread.
void command_for_can(int typ, int cmd);
// A command is waiting to be taken.
bool command_waiting();
// The CMD number of the oldest queued command, logged with its TYP; false
// when none is queued.
bool take_received_cmd(int* cmd);
// Publishes every status owed for commands that were not taken. OBD thread.
void publish_command_notices();
// Waits up to `pause`, publishing owed statuses as they come; ends early,
// with true, once a command is queued unless `through_commands` is set.
bool wait_for_command(std::chrono::milliseconds pause, bool through_commands = false);
// The queue itself, for tests.
command_queue& received_commands();
