// The update flow's message boxes: parented to the main window, modal, each
// shown through the message box guard.
#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>

// Where the update boxes go; set once at start-up.
void set_update_dialog_parent(QWidget* window);

// Builds and shows a box unless another is open (then logs one line and
// returns false). `answer` receives the clicked standard button.
bool show_update_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                     QMessageBox::StandardButton default_button = QMessageBox::NoButton,
                     QMessageBox::StandardButton* answer = nullptr);

// A critical box: `text`, an empty line, and "Error code: " with `code`.
void show_error_dialog(const QString& title, const QString& text, int code);

// "Update Ready": true for Install, false for Cancel or any other way out;
// nothing when another box is open.
std::optional<bool> ask_install_now();
