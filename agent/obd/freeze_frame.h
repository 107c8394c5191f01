// The freeze-frame command: frame 0 of every known ECU (service 02), with the
// code that stored it and the values of the catalogue PIDs it holds.
#pragma once

#include <cstddef>

// Fits the link's outgoing payload buffer.
inline constexpr size_t FREEZE_FRAME_REPLY_SIZE = 4000;

// The freeze-frame reply text; published and cleared by the command dispatch.
extern char freeze_frame_json[FREEZE_FRAME_REPLY_SIZE];

// freeze_frame_json (FRAMES empty when no ECU holds a frame), or nullptr when
// no ECU answered service 02 at all.
char* handle_freeze_frame_command();
