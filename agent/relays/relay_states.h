// The switch state of each relay, index = relay number (DO0 to DO11).
#pragma once

inline constexpr int RELAY_COUNT = 12;

// 0 off, 1 on; all 0 after set-up. Touched only by the relay thread.
extern int g_arr_do_states[RELAY_COUNT];
