// What both programs' logs read from their environment: whether debug lines
// are asked for, and whether a standard stream is connected to the journal.
#pragma once

// 1 for a debug setting's value that turns debug lines on ("1"), 0 for
// those that keep them off (unset, empty, "0"), -1 for anything else.
int debug_setting_of(const char* value);

// 1 when journal_stream ("DEVICE:INODE", decimal, as systemd sets
// JOURNAL_STREAM) names the file open on fd. The variable is inherited: a
// child whose output was redirected elsewhere must not prefix its lines.
int journal_stream_matches(const char* journal_stream, int fd);
