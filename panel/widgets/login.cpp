#include "panel/widgets/login.h"

void validateLogin(Ui_Form*, const QString&, MqttPublisher*, QWidget*) {}
