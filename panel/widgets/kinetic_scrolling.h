// Finger scrolling: a drag with the finger (the touch screen's left button)
// moves a scroll area's content, and a flick keeps it going for a while.
// A finger that does not drag reaches the widget it touches, its press (with
// its own time) once it lifts or has rested for the scroller's press delay,
// so taps, double touches and presses act in a scrolling list as anywhere
// else; a drag reaches no widget's action.
#pragma once

class QAbstractScrollArea;
class QWidget;

// Scroller settings; a negative value keeps the scroller's default.
struct KineticSettings {
  double deceleration_factor = -1;
  double maximum_velocity = -1;
  double drag_start_distance = -1;
  double flick_speedup_factor = -1;
};

// Finger drags scroll `viewport` with the given scroller settings.
void enable_kinetic_scrolling(QWidget* viewport, const KineticSettings& settings);

// Whether finger drags scroll `viewport`.
bool scrolls_with_finger(const QWidget* viewport);

// The lists of tiles: finger drags and flicks, the content stopping at its
// ends instead of springing past them.
void enable_finger_scrolling(QAbstractScrollArea* area);
