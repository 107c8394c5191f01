// The agent's log: every line goes to standard output or error as it always
// has. Two things are added for a board:
//   - debug lines (per-frame hex dumps, the live reply echo) are printed only
//     when OBD_AGENT_DEBUG=1 is in the environment;
//   - when a stream is connected to the journal (JOURNAL_STREAM names its
//     device and inode), each line gets the sd-daemon "<N>" priority prefix
//     that its area prefix stands for ("OBD2_ERROR :" -> "<3>").
// Elsewhere (a terminal, a test's pipe, a file) lines are printed unchanged.
#pragma once

#include <cstddef>
#include <cstdio>

#include "common/log_setting.h"  // debug_setting_of, journal_stream_matches

// The sd-daemon(3) levels the agent uses.
constexpr int LOG_PRIORITY_ERR = 3;
constexpr int LOG_PRIORITY_WARNING = 4;
constexpr int LOG_PRIORITY_NOTICE = 5;
constexpr int LOG_PRIORITY_INFO = 6;
constexpr int LOG_PRIORITY_DEBUG = 7;

// Reads OBD_AGENT_DEBUG and JOURNAL_STREAM, and puts priority-prefixing
// streams in place of stdout/stderr where they reach the journal. Called
// once at start, before the threads.
void agent_log_setup();

// Debug lines on or off (off by default).
bool agent_log_debug_on();
void agent_log_set_debug(bool on);

// printf to standard output, only while debug lines are on; its text keeps
// the debug priority on every line it holds.
void log_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The priority of a line by the prefix it starts with; stream_default for a
// line without a known one.
int log_priority_of(const char* line, size_t length, int stream_default);

// A stream writing to fd with each line's priority prefix in front of it;
// lines without a known prefix get stream_default. nullptr when it cannot
// be made. agent_log_setup puts such streams in place of stdout/stderr.
FILE* open_priority_stream(int fd, int stream_default);
