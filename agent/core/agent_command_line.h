// obd-agent's command line: with no argument the daemon runs; --help and
// --version print and end it; anything else is refused.
#pragma once

#include "common/command_line.h"

// command_line::RUN when the daemon should start, else the exit status.
int agent_command_line(int argc, char* argv[]);
