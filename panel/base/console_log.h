// The panel's diagnostic lines on standard output, safe from any thread.
//
// Quiet by default: what happens per reply, per row or per tap (the packet
// dumps, layout figures) is a debug line, printed only with
// DIAG_PANEL_DEBUG=1 in the environment. Where standard output is connected
// to the journal (JOURNAL_STREAM names it), every line starts with the
// sd-daemon "<N>" priority prefix: debug lines "<7>", lines that tell of an
// error or failure "<3>", a warning "<4>", all others "<5>". Elsewhere (a
// terminal, a test's pipe, a file) lines are printed unchanged.
#pragma once

#include <ostream>
#include <string_view>

// The sd-daemon(3) levels the panel uses.
constexpr int PANEL_PRIORITY_ERR = 3;
constexpr int PANEL_PRIORITY_WARNING = 4;
constexpr int PANEL_PRIORITY_NOTICE = 5;
constexpr int PANEL_PRIORITY_DEBUG = 7;

// Reads DIAG_PANEL_DEBUG and JOURNAL_STREAM and sends std::cout's lines
// through log_line. Called once at start, before the threads.
void console_log_setup();

// Debug lines on or off (off by default).
bool console_log_debug_on();
void console_log_set_debug(bool on);

// Writes text and a newline and flushes at once, so that lines of the GUI
// thread and of the MQTT network thread never interleave and a reader on a
// pipe sees each line as it happens.
void log_line(std::string_view text);

// log_line for debug lines: nothing while they are off.
void log_debug_line(std::string_view text);

// std::cout's counterpart for debug lines: each whole line written to it
// goes out through log_debug_line.
std::ostream& debug_out();

// The priority of a line that is not a debug line, read from its head (the
// text before its first colon, at most 64 bytes): an error or failure, a
// warning sign, or neither.
int console_priority_of(std::string_view line);
