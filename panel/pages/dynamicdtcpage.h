// Trouble code page (page_4), and the panel's shared ECU-absent flag.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class MqttPublisher;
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
  // Ends the running wait.
  void _hide_loading(bool from_timer = false,
                     const QString& message = QStringLiteral("No DTC found"));

 private:
  QWidget* dtc_page;
  MqttPublisher* mqtt_client;
  Ui_Form* ui;
};
