// diag-panel: the full-screen touch panel.
#include <QApplication>

#include "panel/shell/panel_app.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setOverrideCursor(Qt::BlankCursor);
  PanelApp panel;
  return app.exec();
}
