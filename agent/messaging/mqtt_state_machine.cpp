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
    mqtt_change_state(MQTT_CONNECT);
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_INIT failed.\n");
  usleep(FAILED_STEP_PAUSE_US);
}

void connect_step() {
  if (mqtt_connect()) {
    mqtt_change_state(MQTT_SUBSCRIBE);
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_CONNECT failed.\n");
  mqtt_change_state(MQTT_RECONNECT);
  usleep(FAILED_STEP_PAUSE_US);
}

void reconnect_step() {
  if (g_retry_count <= MAX_RETRIES) {
    mqtt_change_state(MQTT_CONNECT);
    printf("INTR_MQTT_INFO : Retrying to connect - [%d]\n", g_retry_count + 1);
    ++g_retry_count;
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_RECONNECT Failed.\n");
  mqtt_change_state(MQTT_DISCONNECT);
  g_retry_count = 0;
}

// A loss whose callback ran between the connect and the store of
// MQTT_SUBSCRIBE would leave the link subscribing on a dead connection for
// good: a client that no longer reports itself connected goes to reconnect.
void subscribe_step() {
  if (mqtt_subscriber_topics()) {
    mqtt_change_state(MQTT_CONNECTED);
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_SUBSCRIBE failed.\n");
  MQTTClient client = hMqttClient.load();
  if (giMQTTState.load() == MQTT_SUBSCRIBE && client != nullptr &&
      !MQTTClient_isConnected(client))
    mqtt_change_state(MQTT_RECONNECT);
  usleep(FAILED_STEP_PAUSE_US);
}

void disconnect_step() {
  if (MQTT_Disconnect()) {
    mqtt_change_state(MQTT_INIT);
    return;
  }
  printf("INTR_MQTT_ERROR : MQTT_DISCONNECT failed.\n");
  usleep(FAILED_STEP_PAUSE_US);
}

// Waits up to 5 s, ending early once the connection-lost callback has moved
// the state on. A loss whose callback ran between the subscription and the
// store of MQTT_CONNECTED would leave the link here for good: the client's
// own view of the connection covers that case.
void connected_step() {
  for (int i = 0; i < CONNECTED_SLICES; ++i) {
    if (giMQTTState.load() != MQTT_CONNECTED) return;
    usleep(CONNECTED_SLICE_US);
  }
  MQTTClient client = hMqttClient.load();
  if (giMQTTState.load() == MQTT_CONNECTED && client != nullptr &&
      !MQTTClient_isConnected(client))
    mqtt_change_state(MQTT_RECONNECT);
}

}  // namespace

void* proto_intrnl_mqtt_main(void*) {
  mqtt_change_state(MQTT_INIT);
  for (;;) {
    switch (giMQTTState.load()) {
      case MQTT_INIT: init_step(); break;
      case MQTT_CONNECT: connect_step(); break;
      case MQTT_RECONNECT: reconnect_step(); break;
      case MQTT_SUBSCRIBE: subscribe_step(); break;
      case MQTT_DISCONNECT: disconnect_step(); break;
      case MQTT_CONNECTED: connected_step(); break;
      default: usleep(FAILED_STEP_PAUSE_US); break;
    }
  }
  return nullptr;
}
