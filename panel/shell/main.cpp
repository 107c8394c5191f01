// diag-panel: the full-screen touch panel.
#include <QApplication>
#include <QWidget>

#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/mqtt_client_thread.h"
#include "panel/shell/ui_form.h"
#include "panel/shell/vehicle_info.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setOverrideCursor(Qt::BlankCursor);

  QWidget window;
  Ui_Form ui;
  ui.setupUi(&window);
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window.show();

  // Created here, on the GUI thread, before the client thread can emit.
  MQTTBridge mqtt_bridge;
  EntryFlow flow(&window, &ui);
  flow.lock_for_start();

  MQTTClientThread mqtt_thread(mqtt_bridge);
  mqtt_thread.start();

  flow.create_pages(&mqtt_thread);
  onbootup(&ui);
  flow.connect_signals(mqtt_bridge);
  flow.show_start_page();
  window.show();
  return app.exec();
}
