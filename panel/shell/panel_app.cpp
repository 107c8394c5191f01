#include "panel/shell/panel_app.h"

#include "panel/shell/vehicle_info.h"
#include "panel/widgets/dialog_look.h"

PanelApp::PanelApp() : flow(&window, &ui), mqtt_thread(mqtt_bridge) {
  install_dialog_look();
  ui.setupUi(&window);
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window.show();

  flow.lock_for_start();
  mqtt_thread.start();

  flow.create_pages(&mqtt_thread);
  onbootup(&ui);
  flow.connect_signals(mqtt_bridge);
  flow.show_start_page();
  window.show();
}
