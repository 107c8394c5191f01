// One diagnostic line to standard output, safe from any thread.
#pragma once

#include <string_view>

// Writes text and a newline and flushes at once, so that lines of the GUI
// thread and of the MQTT network thread never interleave and a reader on a
// pipe sees each line as it happens.
void log_line(std::string_view text);
