#include "panel/shell/mqtt_client_thread.h"

#include <vector>

#include "common/protocol.h"
#include "panel/base/console_log.h"
#include "panel/base/panel_json.h"
#include "panel/shell/broker_host.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/mqtt_message_dispatch.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kStatePoll = seconds(1);       // sleep of the waiting states
constexpr milliseconds kRetryDelay = seconds(5);      // after a lost or failed connection
constexpr int kReconnectMinSeconds = 1;               // library's own reconnection, first try
constexpr int kReconnectMaxSeconds = 5;               // ... and its longest back-off
constexpr seconds kConnectTimeout = seconds(5);       // one connect attempt
constexpr milliseconds kDisconnectTimeout = seconds(1);
constexpr int kQosAtMostOnce = 0;
constexpr int kQosAtLeastOnce = 1;

// CONNACK refusals (MQTT 3.1.1 return codes 1 to 5).
bool is_broker_refusal(int code) { return code >= 1 && code <= 5; }

}  // namespace

const char* mqtt_state_text(MQTTState state) {
  switch (state) {
    case MQTTState::INIT: return "INIT";
    case MQTTState::CONNECTING: return "CONNECTING";
    case MQTTState::CONNECTED: return "CONNECTED";
    case MQTTState::SUBSCRIBED: return "SUBSCRIBED";
    case MQTTState::WAIT: return "WAIT";
    case MQTTState::DISCONNECTED: return "DISCONNECTED";
  }
  return "UNKNOWN";
}

MQTTClientThread::MQTTClientThread(MQTTBridge& bridge, std::string address, int port)
    : broker_address(std::move(address)),
      broker_port(port),
      mqtt_bridge(bridge),
      client("tcp://" + broker_address + ":" + std::to_string(broker_port), "") {
  client.set_connected_handler([this](const std::string&) { on_connected(); });
  client.set_connection_lost_handler([this](const std::string&) { on_connection_lost(); });
  client.set_message_callback([this](mqtt::const_message_ptr message) {
    dispatch_mqtt_message(mqtt_bridge, message->get_topic(), message->to_string());
  });
}

MQTTClientThread::~MQTTClientThread() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex);
    stop_requested = true;
  }
  wake.notify_all();
  if (worker.joinable()) worker.join();
  try {
    client.disconnect()->wait_for(kDisconnectTimeout);
  } catch (const mqtt::exception&) {
    // Not connected: nothing to close.
  }
  client.disable_callbacks();
}

void MQTTClientThread::start() {
  if (!worker.joinable()) worker = std::thread([this] { run(); });
}

void MQTTClientThread::publish(const std::string& topic, const std::string& text) {
  try {
    client.publish(topic, text.data(), text.size(), kQosAtMostOnce, false);
  } catch (const mqtt::exception& error) {
    log_line(std::string("[MQTT] Publish failed: ") + error.what());
  }
}

void MQTTClientThread::run() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(wake_mutex);
      if (stop_requested) return;
    }
    run_state(state.load());
  }
}

void MQTTClientThread::run_state(MQTTState current) {
  switch (current) {
    case MQTTState::INIT:
      log_line("[State] INIT → CONNECTING");
      set_state(MQTTState::CONNECTING);
      connect_to_broker();
      break;
    case MQTTState::CONNECTING:
    case MQTTState::WAIT:
      pause(kStatePoll, current);
      break;
    case MQTTState::CONNECTED:
      log_line("[State] CONNECTED → Ready to receive messages...");
      advance_state(MQTTState::CONNECTED, MQTTState::SUBSCRIBED);
      break;
    case MQTTState::SUBSCRIBED:
      // Retained, so the agent is sent to idle whenever it (re)subscribes.
      try {
        client.publish(protocol::TOPIC_UI_TO_APP,
                       panel_command_text(protocol::TYP_OBD, protocol::CMD_LOGIN_IDLE),
                       kQosAtLeastOnce, true);
      } catch (const mqtt::exception& error) {
        log_line(std::string("[MQTT] Publish failed: ") + error.what());
      }
      pause(kStatePoll, current);
      advance_state(MQTTState::SUBSCRIBED, MQTTState::WAIT);
      if (state.load() == MQTTState::WAIT) emit mqtt_bridge.link_ready();
      break;
    case MQTTState::DISCONNECTED:
      log_line("[State] DISCONNECTED → Retrying in 5 seconds...");
      pause(kRetryDelay, current);
      advance_state(MQTTState::DISCONNECTED, MQTTState::CONNECTING);
      // Once connected, the library reconnects by itself; before that only a
      // new connect call can bring the link up.
      if (!network_loop_running.load() && state.load() == MQTTState::CONNECTING)
        connect_to_broker();
      break;
  }
}

void MQTTClientThread::connect_to_broker() {
  log_line("[MQTT] Connecting to " + broker_address + ":" + std::to_string(broker_port));
  mqtt::connect_options options;
  const std::string host = broker_host_to_use(broker_address, resolves);
  if (host != broker_address) {
    // The library's own reconnections keep these options, so this attempt
    // decides for the whole connection.
    options.set_servers(mqtt::string_collection::create(
        {"tcp://" + host + ":" + std::to_string(broker_port)}));
    if (!fallback_told.exchange(true))
      log_line("[MQTT] " + broker_address + " does not resolve: connecting to " + host +
               " instead");
  }
  options.set_clean_session(true);
  options.set_automatic_reconnect(kReconnectMinSeconds, kReconnectMaxSeconds);
  options.set_connect_timeout(kConnectTimeout);
  broker_login.apply(options);
  try {
    client.connect(options)->wait();
    network_loop_running = true;
  } catch (const mqtt::exception& error) {
    if (is_broker_refusal(error.get_return_code()))
      log_line("[MQTT] Connection failed with code " + std::to_string(error.get_return_code()));
    log_line(std::string("[MQTT] Connect exception: ") + error.what());
    advance_state(MQTTState::CONNECTING, MQTTState::DISCONNECTED);
    emit mqtt_bridge.link_lost();
  }
}

void MQTTClientThread::on_connected() {
  log_line("[MQTT] Connected successfully to broker!");
  try {
    auto topics = mqtt::string_collection::create(
        std::vector<std::string>(kPanelSubscriptions.begin(), kPanelSubscriptions.end()));
    client.subscribe(topics, std::vector<int>(topics->size(), kQosAtMostOnce));
    std::string names;
    for (const char* topic : kPanelSubscriptions)
      names += (names.empty() ? "" : ", ") + std::string(topic);
    log_line("[MQTT] Subscribed to topics: " + names);
    publish(protocol::TOPIC_UI_TO_APP, panel_command_text(protocol::TYP_OBD, protocol::CMD_IDLE));
  } catch (const mqtt::exception& error) {
    log_line(std::string("[MQTT] Subscribe failed: ") + error.what());
  }
  // Only now, so that the loop's retained command always follows the idle command.
  set_state(MQTTState::CONNECTED);
}

void MQTTClientThread::on_connection_lost() {
  log_line("[MQTT] Disconnected from broker.");
  set_state(MQTTState::DISCONNECTED);
  emit mqtt_bridge.link_lost();
}

void MQTTClientThread::set_state(MQTTState next) {
  {
    std::lock_guard<std::mutex> lock(wake_mutex);
    state.store(next);
  }
  wake.notify_all();
}

void MQTTClientThread::advance_state(MQTTState expected, MQTTState next) {
  {
    std::lock_guard<std::mutex> lock(wake_mutex);
    state.compare_exchange_strong(expected, next);
  }
  wake.notify_all();
}

void MQTTClientThread::pause(std::chrono::milliseconds duration, MQTTState entry_state) {
  std::unique_lock<std::mutex> lock(wake_mutex);
  wake.wait_for(lock, duration,
                [&] { return stop_requested || state.load() != entry_state; });
}
