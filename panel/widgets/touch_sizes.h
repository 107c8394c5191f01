// Sizes a fingertip on the 1024 x 600 screen can hit.
#pragma once

// Height of every button a finger presses alone (about 7 mm on the board).
inline constexpr int kTouchTargetHeight = 48;
// Width of a button with a one-word label.
inline constexpr int kTouchTargetWidth = 110;
// Rows of the settings tables, whose cells are touched one at a time.
inline constexpr int kTouchRowHeight = 40;
