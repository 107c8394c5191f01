// What the agent publishes before its link's first connection: held, the
// newest HELD_PUBLISH_SLOTS in order, and sent as soon as the link is up, so
// that the panel sees the start-up's status words ("MODEDETECTED", a broken
// configuration's "WRNGCFG") even when the broker came up after the agent.
// Not locked itself: the link calls it under its own lock.
#pragma once

#include <cstddef>

inline constexpr int HELD_PUBLISH_SLOTS = 32;
inline constexpr size_t HELD_PUBLISH_SIZE = 512;  // a status packet and its terminator

// True until the hold is released at the first connection.
bool publish_hold_open();
// Keeps the text for the topic slot; when every slot is taken the oldest
// is dropped (and logged). 0 when the text does not fit a slot.
int hold_publish(int topic_index, const char* text);
int held_publish_count();
// Sends every held text, oldest first, through send, and closes the hold
// for good: from then on a publish while the link is down fails as such.
void release_held_publishes(int (*send)(int topic_index, const char* text));
// The hold open and empty again, as in a process whose link never
// connected (for tests).
void reopen_publish_hold();
