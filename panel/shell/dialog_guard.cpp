#include "panel/shell/dialog_guard.h"

#include <QMessageBox>

#include "panel/base/console_log.h"

namespace dialogs {

namespace {
bool dialog_active = false;
}  // namespace

bool _dialog_active() { return dialog_active; }

std::optional<int> _safe_show_dialog(QMessageBox* box) {
  if (dialog_active) {
    log_line("[Dialog] Another dialog is already active — skipping.");
    return std::nullopt;
  }
  dialog_active = true;
  const int result = box->exec();
  dialog_active = false;
  return result;
}

}  // namespace dialogs
