// The panel's one MQTT connection: connects, announces the panel to the agent
// at every (re)connection and hands every received message to the bridge.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mqtt/async_client.h>
#include <mutex>
#include <string>
#include <thread>

#include "common/protocol.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/shell/broker_host.h"
#include "panel/shell/broker_login.h"

class MQTTBridge;

// What the panel receives: the agent's replies and the update service's
// answers. On its own command topics it only publishes.
inline constexpr std::array<const char*, 2> kPanelSubscriptions = {protocol::TOPIC_APP_TO_UI,
                                                                   protocol::TOPIC_FOTA_TO_UI};

enum class MQTTState { INIT, CONNECTING, CONNECTED, SUBSCRIBED, WAIT, DISCONNECTED };

// "INIT", "CONNECTING", "CONNECTED", "SUBSCRIBED", "WAIT", "DISCONNECTED"
const char* mqtt_state_text(MQTTState state);

// Three threads meet here: the state loop started by start(), the client
// library's network thread (callbacks, bridge signals) and the GUI thread
// (publish). `state` is the only value they share.
class MQTTClientThread : public MqttPublisher {
 public:
  // Creates the client and installs its callbacks; nothing connects before start().
  explicit MQTTClientThread(MQTTBridge& bridge, std::string broker_address = "localhost",
                            int broker_port = 1883);
  // Ends the state loop and the connection; a process that just exits needs no call.
  ~MQTTClientThread() override;

  MQTTClientThread(const MQTTClientThread&) = delete;
  MQTTClientThread& operator=(const MQTTClientThread&) = delete;

  void start();

  // QoS 0, not retained; a publish that cannot be sent is logged and dropped.
  void publish(const std::string& topic, const std::string& text) override;

  MQTTState current_state() const { return state.load(); }

  // Whether a host name resolves; set before start() (tests give their own).
  std::function<bool(const std::string&)> resolves = host_resolves;

  const std::string broker_address;
  const int broker_port;
  MQTTBridge& mqtt_bridge;

 private:
  void run();
  void run_state(MQTTState current);
  void connect_to_broker();
  void on_connected();
  void on_connection_lost();
  void set_state(MQTTState next);
  // Moves to `next` only from `expected`, so that a callback's newer state is
  // never overwritten by the loop.
  void advance_state(MQTTState expected, MQTTState next);
  // Sleeps up to `duration`; returns early when the state changes or stop is asked.
  void pause(std::chrono::milliseconds duration, MQTTState entry_state);

  std::atomic<MQTTState> state{MQTTState::INIT};
  std::atomic<bool> network_loop_running{false};
  std::mutex wake_mutex;
  std::condition_variable wake;
  bool stop_requested = false;
  BrokerLogin broker_login;  // touched by the state loop only
  std::atomic<bool> fallback_told{false};  // the fallback address is logged once
  std::thread worker;

 public:
  // Last member: destroyed first, so no callback outlives what it touches.
  mqtt::async_client client;
};
