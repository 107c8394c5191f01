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
struct Sidebar;

// 1: no ECU, 0: ECU present. Written from the agent's status by the entry flow.
void set_fi(int value);
int get_fi();

class DynamicDTCPage : public QObject {
  Q_OBJECT

 public:
  // Outlast the agent's worst case: a silent ECU is reported ("NORES") about
  // 5 s after each of the three kinds, each "response pending" adds up to 5 s,
  // and the command may wait for the pass the agent is in (up to 9 s of live
  // requests): about 30 s, with half as much again as margin.
  static constexpr int kReadWaitMs = 45000;
  // Every ECU's clear, with "response pending" and busy repeats, then the
  // agent's 4 s before "DTC_CLEARED": under 30 s for two ECUs.
  static constexpr int kClearWaitMs = 45000;

  // Builds the page's buttons and layout; sends nothing. The page locks
  // `sidebar` while it waits.
  DynamicDTCPage(QWidget* dtc_page, MqttPublisher* mqtt_client, Sidebar* sidebar);

  // 0 starts a read, 1 the wait of a clear.
  void load_dtc_info(int isClearDtc);
  // One DTC reply (TYP 1, CMD 1).
  void on_mqtt_response(const QVariantMap& data);
  // Ends the running wait; from_timer also shows `message` in the middle.
  void _hide_loading(bool from_timer = false,
                     const QString& message = QStringLiteral("No DTC found"));
  // Starts a wait with a seconds countdown that ends by itself after `timeout` ms.
  void _show_loading(const QString& message = QStringLiteral("Fetching DTC Codes..."),
                     int timeout = kReadWaitMs);
  // The agent's word on a clear: "DTC_CLEARED" (true) or "NORES" (false),
  // with the ECU's refusal code when it refused (shown with what to do).
  // Taken while the clear waits, or after its wait, never during a read.
  void on_clear_result(bool cleared, qint64 refusal_code = 0);
  // The diagnostic service went silent or answers again: while silent the
  // buttons that would ask it are off.
  void set_service_answering(bool answering);
  // A read's wait is running (not a clear's).
  bool reading_codes() const { return loading_active && !clearing; }
  // The agent did not take command `cmd` (its queue was full, or a newer
  // request replaced it): a wait for it ends now with `why`.
  void on_command_not_taken(qint64 cmd, const QString& why);
  void clear_dtc_action();
  void open_pdf_viewer(const QString& dtc);
  void _refresh_ui();
  void _update_ui_from_mqtt(const QStringList& dtc_list);

  Sidebar* sidebar;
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

 protected:
  // Keeps the centred message in the middle of the content as it is resized.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void publish_command(int cmd);
  void clear_codes_and_tiles();
  void delete_centred_message();
  void show_centred_message(const QString& text);
  void place_centred_message();
  void set_sidebar_locked(bool locked);
  void drop_wait();
  void tick_countdown(const QString& message);
  void end_without_asking(const QString& message);
  int remaining_seconds = 0;
  bool clearing = false;  // the running wait is a clear's
};
