// The whole panel, built in its start-up order: the window and its form, the
// start-up wait, the MQTT client thread, the pages and every connection.
// diag-panel runs one; the product test builds and drives one the same way.
#pragma once

#include <QWidget>

#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/mqtt_client_thread.h"
#include "panel/widgets/ui_form.h"

// Needs the QApplication; lives on the GUI thread. Declaration order is the
// order of construction, so the client thread ends first on destruction.
class PanelApp {
 public:
  // Shows the window, starts the client thread and leaves the start-up page
  // current behind its overlay; the caller runs the event loop.
  PanelApp();

  PanelApp(const PanelApp&) = delete;
  PanelApp& operator=(const PanelApp&) = delete;

  QWidget window;
  Ui_Form ui;
  // Created on the GUI thread, before the client thread can emit.
  MQTTBridge mqtt_bridge;
  EntryFlow flow;
  MQTTClientThread mqtt_thread;
};
