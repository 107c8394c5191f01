// Watches the building of the QApplication: without a usable display Qt ends
// the process with a long text that blames the installation; instead the
// panel says in one line what it lacks and exits with status 1. Qt's other
// messages about its platform plugin are held back and printed once the
// application stands.
#pragma once

class DisplayGuard {
 public:
  DisplayGuard();
  ~DisplayGuard();
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;
};

// The one line, naming DISPLAY and QT_QPA_PLATFORM as they are set.
const char* no_display_line();
