// A message the user must see that asks nothing: shown without blocking the
// event loop, so agent messages and timers go on while it is open.
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// Opens a window-modal box with one OK button on `parent`'s window. A box of
// the same title that is still open takes the new text instead of a second
// box opening. Returns the box (deleted when closed).
QMessageBox* show_notice_box(QWidget* parent, const QString& title, const QString& text);
