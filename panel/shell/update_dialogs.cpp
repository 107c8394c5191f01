#include "panel/shell/update_dialogs.h"

#include <QPointer>
#include <QPushButton>
#include <optional>

#include "panel/base/console_log.h"
#include "panel/shell/dialog_guard.h"

namespace {

QPointer<QWidget> dialog_parent;

bool another_box_open(const QString& title) {
  if (!dialogs::_dialog_active()) return false;
  log_line(("[OTA] Dialog already open, skipping '" + title + "' dialog.").toStdString());
  return true;
}

}  // namespace

void set_update_dialog_parent(QWidget* window) { dialog_parent = window; }

bool show_update_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                     QMessageBox::StandardButtons buttons,
                     QMessageBox::StandardButton default_button,
                     QMessageBox::StandardButton* answer) {
  if (another_box_open(title)) return false;
  QMessageBox box(icon, title, text, buttons, dialog_parent.data());
  box.setWindowModality(Qt::ApplicationModal);
  if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
  const std::optional<int> result = dialogs::_safe_show_dialog(&box);
  if (!result) return false;
  if (answer) *answer = static_cast<QMessageBox::StandardButton>(*result);
  return true;
}

void show_error_dialog(const QString& title, const QString& text, int code) {
  show_update_box(QMessageBox::Critical, title,
                  text + QStringLiteral("\n\nError code: ") + QString::number(code));
}

std::optional<bool> ask_install_now() {
  const QString title = QStringLiteral("Update Ready");
  if (another_box_open(title)) return std::nullopt;
  QMessageBox box(QMessageBox::Question, title,
                  QStringLiteral("The update has been downloaded successfully.\n\n"
                                 "Do you want to install it now?"),
                  QMessageBox::NoButton, dialog_parent.data());
  box.setWindowModality(Qt::ApplicationModal);
  QPushButton* install = box.addButton(QStringLiteral("Install"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box.setDefaultButton(install);
  if (!dialogs::_safe_show_dialog(&box)) return std::nullopt;
  return box.clickedButton() == install;
}
