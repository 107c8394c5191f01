// An MQTT client of the scenario: sees what the panel would see, sends what
// the panel would send.
#pragma once

#include <MQTTClient.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "harness/paths.h"

namespace harness {

struct mqtt_message {
  std::string topic;
  std::string payload;
  int qos;
  bool retained;
  std::chrono::steady_clock::time_point arrived;
};

class mqtt_probe {
 public:
  explicit mqtt_probe(const std::string& client_id = "system-test-probe");
  ~mqtt_probe();
  mqtt_probe(const mqtt_probe&) = delete;
  mqtt_probe& operator=(const mqtt_probe&) = delete;

  // Records the topic; subscribes at once when connected and again at
  // every connect.
  void subscribe(const std::string& topic, int qos = 1);
  // The broker login of every following connect (none by default).
  void log_in(const std::string& username, const std::string& password);
  // Connects (retrying while the broker refuses) and subscribes.
  bool connect(std::chrono::milliseconds bound = DEFAULT_WAIT);
  // One connect attempt: the library's result (5: the broker refused the
  // login), subscribing on success.
  int try_connect();
  // A session the broker keeps while the probe is away (CleanSession off):
  // messages for its subscriptions wait for its next connect. Before connect().
  void set_clean_session(bool clean) { clean_session_ = clean; }
  // Leaves the broker in an orderly way (a kept session stays).
  void disconnect();
  bool connected();
  // QoS 1 and 2 wait until the broker has the message.
  bool publish(const std::string& topic, const std::string& payload, int qos = 0,
               bool retained = false);

  // Every message received, in order of arrival.
  std::vector<mqtt_message> messages();
  std::vector<std::string> payloads_on(const std::string& topic);
  void clear();
  // Waits until the predicate holds over the messages received so far.
  bool wait_for(const std::function<bool(const std::vector<mqtt_message>&)>& predicate,
                std::chrono::milliseconds bound = DEFAULT_WAIT);
  bool wait_for_payload(const std::string& topic, const std::string& payload,
                        std::chrono::milliseconds bound = DEFAULT_WAIT);

 private:
  static int on_message(void* context, char* topic, int topic_len, MQTTClient_message* message);
  bool subscribe_now(const std::string& topic, int qos);

  MQTTClient_connectOptions connect_options() const;

  MQTTClient client_ = nullptr;
  std::string username_;
  std::string password_;
  bool clean_session_ = true;
  std::vector<std::pair<std::string, int>> topics_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<mqtt_message> messages_;
};

}  // namespace harness
