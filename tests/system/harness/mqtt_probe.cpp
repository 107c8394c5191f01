#include "harness/mqtt_probe.h"

#include <gtest/gtest.h>

#include "harness/wait_until.h"

namespace harness {

namespace {

constexpr const char* BROKER_URI = "tcp://127.0.0.1:1883";
constexpr unsigned long DELIVERY_WAIT_MS = 5000;
constexpr size_t FAILURE_TAIL_MESSAGES = 40;

}  // namespace

mqtt_probe::mqtt_probe(const std::string& client_id) {
  int rc = MQTTClient_create(&client_, BROKER_URI, client_id.c_str(), MQTTCLIENT_PERSISTENCE_NONE,
                             nullptr);
  if (rc != MQTTCLIENT_SUCCESS) {
    ADD_FAILURE() << "MQTTClient_create: " << rc;
    client_ = nullptr;
    return;
  }
  MQTTClient_setCallbacks(client_, this, nullptr, &mqtt_probe::on_message, nullptr);
}

mqtt_probe::~mqtt_probe() {
  if (::testing::Test::HasFailure()) {
    std::vector<mqtt_message> all = messages();
    size_t first = all.size() > FAILURE_TAIL_MESSAGES ? all.size() - FAILURE_TAIL_MESSAGES : 0;
    printf("---- probe received %zu messages, last %zu:\n", all.size(), all.size() - first);
    for (size_t i = first; i < all.size(); ++i)
      printf("  | %s%s: %s\n", all[i].topic.c_str(), all[i].retained ? " (retained)" : "",
             all[i].payload.c_str());
  }
  if (client_ == nullptr) return;
  if (MQTTClient_isConnected(client_)) MQTTClient_disconnect(client_, 100);
  MQTTClient_destroy(&client_);
}

int mqtt_probe::on_message(void* context, char* topic, int topic_len,
                           MQTTClient_message* message) {
  auto* self = static_cast<mqtt_probe*>(context);
  mqtt_message m{topic_len > 0 ? std::string(topic, static_cast<size_t>(topic_len))
                               : std::string(topic),
                 std::string(static_cast<const char*>(message->payload),
                             static_cast<size_t>(message->payloadlen)),
                 message->qos, message->retained != 0, std::chrono::steady_clock::now()};
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->messages_.push_back(std::move(m));
  }
  self->arrived_.notify_all();
  MQTTClient_freeMessage(&message);
  MQTTClient_free(topic);
  return 1;
}

bool mqtt_probe::subscribe_now(const std::string& topic, int qos) {
  return MQTTClient_subscribe(client_, topic.c_str(), qos) == MQTTCLIENT_SUCCESS;
}

void mqtt_probe::subscribe(const std::string& topic, int qos) {
  topics_.emplace_back(topic, qos);
  if (connected() && !subscribe_now(topic, qos)) ADD_FAILURE() << "subscribe " << topic;
}

void mqtt_probe::log_in(const std::string& username, const std::string& password) {
  username_ = username;
  password_ = password;
}

MQTTClient_connectOptions mqtt_probe::connect_options() const {
  MQTTClient_connectOptions options = MQTTClient_connectOptions_initializer;
  options.keepAliveInterval = 20;
  options.cleansession = clean_session_ ? 1 : 0;
  options.connectTimeout = 2;
  // One attempt per connect: by default the library, refused at MQTT 3.1.1,
  // tries again at 3.1, and that second answer can be lost to the broker's
  // closing the connection (seen under emulation): a refusal then read as
  // a failure to connect.
  options.MQTTVersion = MQTTVERSION_3_1_1;
  if (!username_.empty()) {
    options.username = username_.c_str();
    options.password = password_.c_str();
  }
  return options;
}

bool mqtt_probe::connect(std::chrono::milliseconds bound) {
  if (client_ == nullptr) return false;
  MQTTClient_connectOptions options = connect_options();
  if (!wait_until([&] { return MQTTClient_connect(client_, &options) == MQTTCLIENT_SUCCESS; }, bound))
    return false;
  for (const auto& [topic, qos] : topics_)
    if (!subscribe_now(topic, qos)) return false;
  return true;
}

int mqtt_probe::try_connect() {
  if (client_ == nullptr) return MQTTCLIENT_FAILURE;
  MQTTClient_connectOptions options = connect_options();
  int rc = MQTTClient_connect(client_, &options);
  if (rc == MQTTCLIENT_SUCCESS)
    for (const auto& [topic, qos] : topics_)
      if (!subscribe_now(topic, qos)) return MQTTCLIENT_FAILURE;
  return rc;
}

void mqtt_probe::disconnect() {
  if (client_ != nullptr && MQTTClient_isConnected(client_)) MQTTClient_disconnect(client_, 1000);
}

bool mqtt_probe::connected() { return client_ != nullptr && MQTTClient_isConnected(client_); }

bool mqtt_probe::publish(const std::string& topic, const std::string& payload, int qos,
                         bool retained) {
  if (client_ == nullptr) return false;
  MQTTClient_deliveryToken token = 0;
  int rc = MQTTClient_publish(client_, topic.c_str(), static_cast<int>(payload.size()),
                              payload.data(), qos, retained ? 1 : 0, &token);
  if (rc != MQTTCLIENT_SUCCESS) return false;
  if (qos == 0) return true;
  return MQTTClient_waitForCompletion(client_, token, DELIVERY_WAIT_MS) == MQTTCLIENT_SUCCESS;
}

std::vector<mqtt_message> mqtt_probe::messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<std::string> mqtt_probe::payloads_on(const std::string& topic) {
  std::vector<std::string> out;
  for (const mqtt_message& m : messages())
    if (m.topic == topic) out.push_back(m.payload);
  return out;
}

void mqtt_probe::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

bool mqtt_probe::wait_for(
    const std::function<bool(const std::vector<mqtt_message>&)>& predicate,
    std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, scaled(bound), [&] { return predicate(messages_); });
}

bool mqtt_probe::wait_for_payload(const std::string& topic, const std::string& payload,
                                  std::chrono::milliseconds bound) {
  return wait_for(
      [&](const std::vector<mqtt_message>& all) {
        for (const mqtt_message& m : all)
          if (m.topic == topic && m.payload == payload) return true;
        return false;
      },
      bound);
}

}  // namespace harness
