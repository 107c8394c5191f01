// Home page (page_2): the engine type's sensors and the relay switches.
#pragma once

#include <QObject>
#include <QString>

class MqttPublisher;
class QWidget;

class DynamicSensorLoader : public QObject {
  Q_OBJECT

 public:
  // Stores its arguments and builds nothing; owned by the page.
  DynamicSensorLoader(QWidget* sensor_page, const QString& config_file,
                      MqttPublisher* mqtt_client);

  // Rebuilds the page from the configuration file.
  void load_sensors();

 private:
  QWidget* sensor_page;
  QString config_file;
  MqttPublisher* mqtt_client;
};
