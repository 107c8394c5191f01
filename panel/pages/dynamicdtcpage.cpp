#include "panel/pages/dynamicdtcpage.h"

#include <QWidget>

namespace {
int FI = 0;
}  // namespace

void set_fi(int value) { FI = value; }

int get_fi() { return FI; }

DynamicDTCPage::DynamicDTCPage(QWidget* page, MqttPublisher* client, Ui_Form* form)
    : QObject(page), dtc_page(page), mqtt_client(client), ui(form) {}

void DynamicDTCPage::load_dtc_info(int) {}

void DynamicDTCPage::on_mqtt_response(const QVariantMap&) {}

void DynamicDTCPage::_hide_loading(bool, const QString&) {}
