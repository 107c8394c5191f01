#include "panel/pages/dynamicsensorloader.h"

#include <QWidget>

DynamicSensorLoader::DynamicSensorLoader(QWidget* page, const QString& config,
                                         MqttPublisher* client)
    : QObject(page), sensor_page(page), config_file(config), mqtt_client(client) {}

void DynamicSensorLoader::load_sensors() {}
