// diag-panel's command line: with no argument the panel runs; --help and
// --version print and end it; anything else is refused (Qt's own options too:
// the panel is configured by its files and its environment only).
#pragma once

#include "common/command_line.h"

// command_line::RUN when the panel should start, else the exit status.
int panel_command_line(int argc, char* argv[]);
