// Lets only one message box be open at a time.
#pragma once

#include <optional>

class QMessageBox;

namespace dialogs {

// A message box is being shown modally.
bool _dialog_active();

// Runs `box` modally (agent and update messages keep being handled meanwhile)
// and returns its result; when another box is open, logs one line and returns
// nothing without showing it.
std::optional<int> _safe_show_dialog(QMessageBox* box);

}  // namespace dialogs
