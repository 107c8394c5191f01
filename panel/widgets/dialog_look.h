// The look of every dialog of the panel. The board runs without a window
// manager, so a dialog gets no frame and no title bar: this draws both
// inside the dialog (the title in a bar at its top, a border around it) and
// gives message box buttons a finger's size.
#pragma once

#include <QObject>

class QDialog;

class DialogLook : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Object name of the title bar inside a dialog.
  static const char* const kTitleBarName;

  // Gives `dialog` the look now; the application-wide filter does it for
  // every dialog as it first shows.
  static void apply(QDialog* dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the look on the whole application, for every dialog shown from now on.
void install_dialog_look();
