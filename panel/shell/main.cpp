// diag-panel: the full-screen touch panel.
#include <QApplication>
#include <memory>

#include "common/instance_lock.h"
#include "panel/base/console_log.h"
#include "panel/shell/display_guard.h"
#include "panel/shell/panel_app.h"
#include "panel/shell/panel_command_line.h"

int main(int argc, char* argv[]) {
  const int ends_with = panel_command_line(argc, argv);
  if (ends_with != command_line::RUN) return ends_with;
  console_log_setup();
  // Before the display, the files and the broker: a second panel would
  // announce itself to the agent and send it to idle under the first one.
  if (instance_lock::take("diag-panel") == instance_lock::HELD_ELSEWHERE) return 1;
  std::unique_ptr<QApplication> app;
  {
    DisplayGuard guard;
    app = std::make_unique<QApplication>(argc, argv);
  }
  QApplication::setOverrideCursor(Qt::BlankCursor);
  PanelApp panel;
  return app->exec();
}
