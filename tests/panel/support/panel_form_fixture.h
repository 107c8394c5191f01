// The main window as the panel tests build it: the form drawn in form.ui on
// a window of its own, the DTC page on it, and the entry flow over it when a
// test drives the shell.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "panel/base/mqtt_publisher.h"
#include "panel/pages/configs_location.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/main_form.h"
#include "panel/shell/mqtt_bridge.h"

namespace panel_test {

// A window and its form, built as diag-panel builds them.
struct FormWindow {
  FormWindow() { ui.setupUi(&window); }
  // Makes `page` current on the window, shown at the screen's 1024 x 600.
  void show_page(QWidget* page) {
    ui.stackedWidget->setCurrentWidget(page);
    window.resize(1024, 600);
    window.show();
  }
  QWidget window;
  MainForm ui;
};

// Takes off what a test built on `page`: its widgets, its layout and the
// deletions they left pending.
inline void clear_page(QWidget* page) {
  qDeleteAll(page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  delete page->layout();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The DTC page on page_4, current and shown, with an ECU present and the
// sidebar free; clear_page(ui.page_4) takes it off after deleting it.
inline DynamicDTCPage* open_dtc_page(FormWindow& form, MqttPublisher* publisher) {
  form.show_page(form.ui.page_4);
  form.ui.sidebar.sidebar_enabled = true;
  set_fi(0);
  auto* page = new DynamicDTCPage(form.ui.page_4, publisher, &form.ui.sidebar);
  // Widgets laid out on a shown page appear once the event loop runs.
  QCoreApplication::processEvents();
  return page;
}

// What a DTC page test holds: the page on a shown form window, with a
// configs folder of its own; opened before each case, closed after it.
struct DtcPageCase {
  void open_page(MqttPublisher* publisher) {
    override_configs_dir(dir.path());
    dtc = open_dtc_page(form, publisher);
  }
  void close_page() {
    delete dtc;
    dtc = nullptr;
    clear_page(ui.page_4);
    override_configs_dir(QString());
  }
  QTemporaryDir dir;
  FormWindow form;
  QWidget& window = form.window;
  MainForm& ui = form.ui;
  DynamicDTCPage* dtc = nullptr;
};

// The entry flow over a form window, started as PanelApp starts it: the
// start-up lock, the pages publishing on `publisher`, the bridge's
// connections.
struct FlowWindow {
  explicit FlowWindow(MqttPublisher* publisher) : flow(&form.window, &form.ui) {
    flow.lock_for_start();
    flow.create_pages(publisher);
    flow.connect_signals(bridge);
  }
  // The start page current and the window shown, as at the end of start-up.
  void show_start() {
    flow.show_start_page();
    form.window.show();
  }
  FormWindow form;
  MQTTBridge bridge;
  EntryFlow flow;
};

// What a shell test holds: a started entry flow, new for each case, and
// its parts.
struct FlowCase {
  void start_flow(MqttPublisher* publisher) {
    running = std::make_unique<FlowWindow>(publisher);
    window = &running->form.window;
    ui = &running->form.ui;
    bridge = &running->bridge;
    flow = &running->flow;
  }
  void stop_flow() { running.reset(); }
  std::unique_ptr<FlowWindow> running;
  QWidget* window = nullptr;
  MainForm* ui = nullptr;
  MQTTBridge* bridge = nullptr;
  EntryFlow* flow = nullptr;
};

}  // namespace panel_test
