// Freeze frame 0 of service 02: the code that stored it (PID 02), the PIDs
// the frame holds (bitmaps 00, 20, 40, ...) and its values, converted as
// live values are, and the freeze-frame reply text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/obd/pid_catalogue.h"

inline constexpr size_t DTC_TEXT_SIZE = 6;   // letter, four digits, terminator
inline constexpr int FREEZE_FRAME_VALUES = 56;  // one per catalogue PID at most

struct freeze_frame {
  char code[DTC_TEXT_SIZE];
  int value_count;
  int catalogue_index[FREEZE_FRAME_VALUES];  // into pids and short_keys
  float values[FREEZE_FRAME_VALUES];
  bool complete[FREEZE_FRAME_VALUES];  // false: the ECU sent fewer bytes than the PID holds
};

// The code of PID 02's two bytes ("P0420", "C0123", "B0100", "U0100");
// false when no frame is stored (0000) or fewer than two bytes are given.
bool freeze_frame_code(const uint8_t* data, size_t len, char code[DTC_TEXT_SIZE]);
// Marks the PIDs a "supported" bitmap (four bytes, for base+1 .. base+0x20)
// announces; true when its last bit announces the next bitmap.
bool mark_frame_pids(uint8_t base, const uint8_t* bitmap, size_t len, bool supported[256]);
// Adds a catalogue PID's value from the frame's data bytes (after PID and
// frame number), marked incomplete when they are fewer than the PID holds;
// false for a PID outside the catalogue or a full frame.
bool add_frame_value(freeze_frame* frame, uint8_t pid, const uint8_t* data, size_t len);

// {"TYP":1,"CMD":6,"DATA":{"FRAMES":[{"DTC":"P0420","VALUES":{"COLTMP":90,...}}]}},
// an incomplete value written "--" as the live reply writes one;
// compact into out; frames that would not fit are left out, last first, and
// counted in *left_out. False when not even the empty reply fits.
bool build_freeze_frame_reply(const freeze_frame* frames, int count, char* out, size_t out_size,
                              int* left_out);
