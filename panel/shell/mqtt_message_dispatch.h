// Turns one received MQTT message into a bridge signal and its log line.
#pragma once

#include <string>

class MQTTBridge;

// Runs on the client's network thread; touches no widget.
void dispatch_mqtt_message(MQTTBridge& bridge, const std::string& topic,
                           const std::string& payload);
