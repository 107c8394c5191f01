// The link thread: create, connect, subscribe, watch, reconnect, start over.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "agent/ground/thread_state.h"
#include "agent/messaging/mqtt_link.h"

namespace {

constexpr unsigned FAILED_STEP_PAUSE_US = 1000000;  // between failed attempts: no busy retry loop
constexpr unsigned CONNECTED_SLICE_US = 100000;     // how often a healthy link looks at its state
constexpr int CONNECTED_SLICES = 50;                // 5 s of watching per pass
constexpr uint8_t MAX_RETRIES = 9;                  // retries before the client is rebuilt

uint8_t g_retry_count = 0;

void init_step() {
  if (mqtt_init()) {
    mqtt_change_state(mqtt_state::connect);
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_INIT failed.\n");
  usleep(FAILED_STEP_PAUSE_US);
}

void connect_step() {
  if (mqtt_connect()) {
    mqtt_change_state(mqtt_state::subscribe);
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_CONNECT failed.\n");
  mqtt_change_state(mqtt_state::reconnect);
  usleep(FAILED_STEP_PAUSE_US);
}

void reconnect_step() {
  if (g_retry_count <= MAX_RETRIES) {
    mqtt_change_state(mqtt_state::connect);
    printf("INTR_MQTT_INFO : Retrying to connect - [%d]\n", g_retry_count + 1);
    ++g_retry_count;
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_RECONNECT Failed.\n");
  mqtt_change_state(mqtt_state::disconnect);
  g_retry_count = 0;
}

// A loss whose callback ran between the connect and the store of
// mqtt_state::subscribe would leave the link subscribing on a dead connection for
// good: a client that no longer reports itself connected goes to reconnect.
void subscribe_step() {
  if (mqtt_subscriber_topics()) {
    mqtt_change_state(mqtt_state::connected);
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_SUBSCRIBE failed.\n");
  MQTTClient client = hMqttClient.load();
  if (giMQTTState.load() == mqtt_state::subscribe && client != nullptr &&
      !MQTTClient_isConnected(client))
    mqtt_change_state(mqtt_state::reconnect);
  usleep(FAILED_STEP_PAUSE_US);
}

void disconnect_step() {
  if (MQTT_Disconnect()) {
    mqtt_change_state(mqtt_state::init);
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_DISCONNECT failed.\n");
  usleep(FAILED_STEP_PAUSE_US);
}

// Waits up to 5 s, ending early once the connection-lost callback has moved
// the state on. A loss whose callback ran between the subscription and the
// store of mqtt_state::connected would leave the link here for good: the client's
// own view of the connection covers that case.
void connected_step() {
  for (int i = 0; i < CONNECTED_SLICES; ++i) {
    if (giMQTTState.load() != mqtt_state::connected) return;
    usleep(CONNECTED_SLICE_US);
  }
  MQTTClient client = hMqttClient.load();
  if (giMQTTState.load() == mqtt_state::connected && client != nullptr &&
      !MQTTClient_isConnected(client))
    mqtt_change_state(mqtt_state::reconnect);
}

}  // namespace

void* proto_intrnl_mqtt_main(void*) {
  mqtt_change_state(mqtt_state::init);
  for (;;) {
    switch (giMQTTState.load()) {
      case mqtt_state::init: init_step(); break;
      case mqtt_state::connect: connect_step(); break;
      case mqtt_state::reconnect: reconnect_step(); break;
      case mqtt_state::subscribe: subscribe_step(); break;
      case mqtt_state::disconnect: disconnect_step(); break;
      case mqtt_state::connected: connected_step(); break;
      default: usleep(FAILED_STEP_PAUSE_US); break;
    }
  }
  return nullptr;
}
