// Login page (page_7): the check in front of the settings page.
#pragma once

#include <QString>

class MqttPublisher;
class QWidget;
struct Ui_Form;

// Prepares the login page each time it is opened.
void validateLogin(Ui_Form* ui, const QString& log_path, MqttPublisher* mqtt_thread,
                   QWidget* parent);
