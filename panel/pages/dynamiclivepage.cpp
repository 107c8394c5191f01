#include "panel/pages/dynamiclivepage.h"

#include <QWidget>

DynamicLivePage::DynamicLivePage(QWidget* page, MqttPublisher* client, const QString& config)
    : QObject(page), live_page(page), mqtt_client(client), config_path(config) {}

void DynamicLivePage::load_live_sensors() {}

void DynamicLivePage::on_mqtt_response(const QVariantMap&) {}
