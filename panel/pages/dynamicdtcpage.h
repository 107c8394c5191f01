// Trouble code page (page_4), and the panel's shared ECU-absent flag.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class DtcInspection;
class LoadingWindow;
class MqttPublisher;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
struct Ui_Form;

// 1: no ECU, 0: ECU present. Written from the agent's status by the entry flow.
void set_fi(int value);
int get_fi();

class DynamicDTCPage : public QObject {
  Q_OBJECT

 public:
  // Builds the page's buttons and layout; sends nothing.
  DynamicDTCPage(QWidget* dtc_page, MqttPublisher* mqtt_client, Ui_Form* ui);

  // 0 starts a read, 1 the wait of a clear.
  void load_dtc_info(int isClearDtc);
  // One DTC reply (TYP 1, CMD 1).
  void on_mqtt_response(const QVariantMap& data);
  // Ends the running wait; from_timer also shows `message` in the middle.
  void _hide_loading(bool from_timer = false,
                     const QString& message = QStringLiteral("No DTC found"));
  // Starts a wait with a seconds countdown that ends by itself after `timeout` ms.
  void _show_loading(const QString& message = QStringLiteral("Fetching DTC Codes..."),
                     int timeout = 20000);
  void clear_dtc_action();
  void open_pdf_viewer(const QString& dtc);
  void _refresh_ui();
  void _update_ui_from_mqtt(const QStringList& dtc_list);

  Ui_Form* ui;
  QWidget* page;
  MqttPublisher* mqtt_client;
  QFont font_label;
  QWidget* content_widget = nullptr;
  QPushButton* Read_DTC_button = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* Wiring_Diagram_button = nullptr;
  QStringList stored_dtcs;
  QStringList pending_dtcs;
  QStringList permanent_dtcs;
  QStringList dtc_data;
  QPointer<LoadingWindow> loading_overlay;
  bool loading_active = false;
  QPointer<QTimer> _countdown_timer;
  QPointer<QTimer> _loading_timer;
  QPointer<QLabel> no_dtc_label;
  // The lamp row, the Readiness view and the freeze frames.
  DtcInspection* inspection = nullptr;

 signals:
  void dtc_data_received(const QStringList& dtc_list);

 private:
  void publish_command(int cmd);
  void clear_codes_and_tiles();
  void delete_centred_message();
  void show_centred_message(const QString& text);
  void set_sidebar_locked(bool locked);
  void drop_wait();
  void tick_countdown(const QString& message);
  int remaining_seconds = 0;
};
