#include "agent/core/command_intake.h"

void command_for_can(const char*) {}
int parse_received_cmd() { return -1; }
int handle_received_cmd(int) { return 1; }
