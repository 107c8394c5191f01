// What the pages and the shell need of the MQTT client: sending one text.
#pragma once

#include <string>

// Publishes from any thread with QoS 0, not retained. No caller examines a
// result: a publish that cannot be sent is logged by the implementation.
class MqttPublisher {
 public:
  virtual ~MqttPublisher() = default;
  virtual void publish(const std::string& topic, const std::string& text) = 0;
};
