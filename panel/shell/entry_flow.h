// The panel's glue between its window and the agent: the start-up wait,
// the sidebar lock, the ECU indicator and the routing of agent messages.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "panel/base/agent_watch.h"

class DynamicDTCPage;
class DynamicLivePage;
class DynamicSensorLoader;
class LoadingWindow;
class MQTTBridge;
class MqttPublisher;
class QListWidgetItem;
class QWidget;
class MainForm;

// Lives on the GUI thread for the whole process; every member runs there.
// Start-up calls, in order: lock_for_start(), (client thread start),
// create_pages(), onbootup(), connect_signals(), show_start_page().
class EntryFlow : public QObject {
  Q_OBJECT

 public:
  EntryFlow(QWidget* window, MainForm* ui, QObject* parent = nullptr);
  ~EntryFlow() override;

  // Locks the sidebar and covers the start-up page with the overlay.
  void lock_for_start();
  // The home, DTC and live page objects, publishing through `mqtt_thread`.
  void create_pages(MqttPublisher* mqtt_thread);
  // Agent and update messages, sidebar, logo, Reload and Check Update.
  void connect_signals(MQTTBridge& bridge);
  // Highlights row 0 and brings the start-up page to the front.
  void show_start_page();

  // Every message of the agent, whatever it holds.
  void on_first_mqtt(const QVariant& data);
  // The router for packets past the start-up words.
  void handle_mqtt_data(const QVariantMap& data);
  void safe_item_click(QListWidgetItem* item);
  void safe_setting_click();
  // Enables the logo button on the very first message.
  void ENSettingFirst();

  LoadingWindow* loading() const;
  AgentWatch& agent_watch() { return watch; }
  bool is_loading_closed() const { return loading_closed; }
  DynamicSensorLoader* sensor_loader() const { return sensor_page; }
  DynamicLivePage* live_page() const { return live; }
  DynamicDTCPage* dtc_loader() const { return dtc; }

 private:
  void show_reconnect_overlay();
  void close_start_overlay();
  void route_status_packet(const QVariantMap& data, const std::optional<QString>& msg);
  // The agent found or identified an ECU: the indicator goes green.
  void note_ecu_present();
  void on_service_silent();
  void on_service_back();
  void on_link_ready();
  // The agent loads config.json again after a refresh changed its sensors.
  void send_owed_reload();
  bool on_live_page() const;
  void tell_configuration_trouble(const std::optional<QString>& msg);

  QWidget* window;
  MainForm* ui;
  QPointer<LoadingWindow> loading_overlay;
  MqttPublisher* mqtt_thread = nullptr;
  DynamicSensorLoader* sensor_page = nullptr;
  DynamicLivePage* live = nullptr;
  DynamicDTCPage* dtc = nullptr;
  bool loading_closed = false;
  int Oflg = 1;  // the logo button still waits for the first message
  int FI = 1;    // shell copy of the ECU-absent flag, for the indicator only
  std::optional<QVariantMap> last_noecu_data;
  AgentWatch watch;
  bool configuration_trouble_told = false;
};
