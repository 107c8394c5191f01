// Live data page (page_3): one tile per configured sensor, fed by live replies.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "common/paths.h"

class MqttPublisher;
class QWidget;

class DynamicLivePage : public QObject {
  Q_OBJECT

 public:
  DynamicLivePage(QWidget* live_page, MqttPublisher* mqtt_client,
                  const QString& config_path = QString::fromLatin1(paths::CONFIG_JSON));

  // Builds the page and asks the agent for live data.
  void load_live_sensors();
  // One live reply (TYP 1, CMD 2).
  void on_mqtt_response(const QVariantMap& data);

 private:
  QWidget* live_page;
  MqttPublisher* mqtt_client;
  QString config_path;
};
