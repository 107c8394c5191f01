// Keeps what the panel publishes, in order, instead of sending it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "panel/base/mqtt_publisher.h"

class RecordingPublisher : public MqttPublisher {
 public:
  void publish(const std::string& topic, const std::string& text) override {
    if (on_publish) on_publish();
    sent.emplace_back(topic, text);
  }

  std::vector<std::pair<std::string, std::string>> sent;
  std::function<void()> on_publish;  // runs before each publish is kept
};
