// The link's client: creation, connection, subscription, tear-down, the
// library's callbacks and the one publish path.
#include "agent/messaging/mqtt_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "agent/ground/agent_log.h"
#include "agent/ground/thread_state.h"
#include "agent/messaging/broker_login.h"
#include "agent/messaging/packet_routing.h"
#include "agent/messaging/publish_hold.h"
#include "common/protocol.h"

namespace {

MqttDetails make_mqtt_details() {
  MqttDetails details{};
  snprintf(details.client_id, sizeof details.client_id, "%s", "mqtt_internal_broker");
  snprintf(details.broker_address, sizeof details.broker_address, "%s",
           protocol::AGENT_BROKER_HOST);
  snprintf(details.topics[TOPIC_SLOT_RESP], MQTT_TOPIC_SIZE, "%s", protocol::TOPIC_APP_TO_UI);
  snprintf(details.topics[TOPIC_SLOT_CMD], MQTT_TOPIC_SIZE, "%s", protocol::TOPIC_UI_TO_APP);
  details.topic_qos[TOPIC_SLOT_RESP] = 1;
  details.topic_qos[TOPIC_SLOT_CMD] = 1;
  details.keep_alive = 20;
  details.cleansession = 1;
  return details;
}

}  // namespace

const MqttDetails gMqttDetails = make_mqtt_details();

std::atomic<MQTTClient> hMqttClient{nullptr};

namespace {

MQTTClient_connectOptions gMQTTConnOpts = MQTTClient_connectOptions_initializer;
MQTTClient_message gMQTTPublishMsg = MQTTClient_message_initializer;
MQTTClient_deliveryToken gToken = 0;

// Serialises a publish against the link thread's replacement of the payload
// buffer and withdrawal of the client, so a publish never touches either
// after it was freed. No library call but the publish runs under it.
std::mutex g_link_mutex;

// The library passes no cause text (a null pointer); it is logged the way
// the C library prints a null text, "(null)".
void MQTT_connectionLost(void* context, char* cause) {
  printf("%s -> Callback: connection lost [%s]\n",
         context == hMqttClient.load() ? "Client-1" : "Client-2",
         cause != nullptr ? cause : "(null)");
  mqtt_change_state(mqtt_state::reconnect);
}

int MQTT_messageArrived(void*, char* topicName, int topicLen, MQTTClient_message* message) {
  char text[MQTT_RECEIVE_SIZE];
  size_t length = message->payloadlen > 0 ? static_cast<size_t>(message->payloadlen) : 0;
  if (length > MQTT_RECEIVE_SIZE - 1) length = MQTT_RECEIVE_SIZE - 1;
  if (length > 0) memcpy(text, message->payload, length);
  text[length] = '\0';

  const char* command_topic = gMqttDetails.topics[TOPIC_SLOT_CMD];
  size_t name_length = topicLen > 0 ? static_cast<size_t>(topicLen) : strlen(topicName);
  if (name_length == strlen(command_topic) && memcmp(topicName, command_topic, name_length) == 0)
    handle_incoming_packet(text, message->retained != 0);

  MQTTClient_freeMessage(&message);
  MQTTClient_free(topicName);
  return 1;
}

void MQTT_deliveryComplete(void*, MQTTClient_deliveryToken) {}

void replace_payload_buffer(void* buffer) {
  std::lock_guard<std::mutex> lock(g_link_mutex);
  free(gMQTTPublishMsg.payload);
  gMQTTPublishMsg.payload = buffer;
}

void release_held_on_first_connection();

}  // namespace

int mqtt_init() {
  MQTTClient client = nullptr;
  int result = 1;
  int rc = MQTTClient_create(&client, gMqttDetails.broker_address, gMqttDetails.client_id,
                             MQTTCLIENT_PERSISTENCE_NONE, nullptr);
  if (rc != MQTTCLIENT_SUCCESS) {
    printf("INTR_MQTT_ERROR : Failed to create MQTT Client [%d] \n", rc);
    client = nullptr;
    result = 0;
  }
  rc = MQTTClient_setCallbacks(client, client, MQTT_connectionLost, MQTT_messageArrived,
                               MQTT_deliveryComplete);
  if (rc != MQTTCLIENT_SUCCESS) {
    printf("INTR_MQTT_ERROR : Failed to set MQTT Callback [%d] \n", rc);
    result = 0;
    // A client without callbacks is of no use; the next pass creates another.
    if (client != nullptr) MQTTClient_destroy(&client);
  }
  hMqttClient.store(client);
  printf("INTR_MQTT_INFO : --------------------------------- [%d] \n", result);
  return result;
}

int mqtt_connect() {
  int result = 1;
  gMQTTConnOpts.keepAliveInterval = gMqttDetails.keep_alive;
  gMQTTConnOpts.cleansession = gMqttDetails.cleansession;
  mqtt_apply_login(&gMQTTConnOpts);
  int rc = MQTTClient_connect(hMqttClient.load(), &gMQTTConnOpts);
  if (rc != MQTTCLIENT_SUCCESS) {
    printf("INTR_MQTT_ERROR : Failed to connect [%d]\n", rc);
    result = 0;
  }
  // Every attempt starts with a fresh buffer; a publish sees the old one or
  // the new one, never a freed one.
  void* buffer = malloc(MQTT_PAYLOAD_SIZE);
  replace_payload_buffer(buffer);
  if (buffer == nullptr) {
    printf("INTR_MQTT_ERROR : MQTT connection error.\n");
    return 0;
  }
  return result;
}

// The agent reads the command topic only (the broker's ACL lets it read no
// other); its replies go out on the reply topic, which it does not read.
int mqtt_subscriber_topics() {
  printf("topic list : %s\n", gMqttDetails.topics[TOPIC_SLOT_CMD]);
  if (MQTTClient_subscribe(hMqttClient.load(), gMqttDetails.topics[TOPIC_SLOT_CMD],
                           gMqttDetails.topic_qos[TOPIC_SLOT_CMD]) != MQTTCLIENT_SUCCESS) {
    printf("INTR_MQTT_ERROR : Fail to Subscribe with topics\n");
    return 0;
  }
  printf("INTR_MQTT_INFO : successfully Subscribed topics\n");
  release_held_on_first_connection();
  return 1;
}

namespace {

int unsubscribe_and_disconnect(MQTTClient client) {
  int result = 1;
  if (MQTTClient_unsubscribe(client, gMqttDetails.topics[TOPIC_SLOT_CMD]) != MQTTCLIENT_SUCCESS) {
    printf("INTR_MQTT_ERROR : Fail to unsubscribe all topics\n");
    result = 0;
  }
  if (MQTTClient_disconnect(client, 100) != MQTTCLIENT_SUCCESS) {
    printf("INTR_MQTT_ERROR : Fail to disconnect with MQTT Broker\n");
    result = 0;
  }
  return result;
}

}  // namespace

int MQTT_Disconnect() {
  int result = 1;
  MQTTClient client = hMqttClient.load();
  if (client != nullptr && MQTTClient_isConnected(client)) {
    result = unsubscribe_and_disconnect(client);
  } else {
    printf("INTR_MQTT_ERROR : Device not connected with Server\n");
  }
  // Withdraw both from the publish path first; once no publish can reach
  // them, release them without holding the lock over library calls.
  void* payload = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_link_mutex);
    hMqttClient.store(nullptr);
    payload = gMQTTPublishMsg.payload;
    gMQTTPublishMsg.payload = nullptr;
  }
  if (client != nullptr) {
    MQTTClient_destroy(&client);
    printf("INTR_MQTT_ERROR : MQTT Handle distroied...\n");
  }
  if (payload != nullptr) {
    free(payload);
    printf("INTR_MQTT_INFO : Payload buffer free\n");
  }
  return result;
}

namespace {

// The publish itself; the caller holds g_link_mutex.
int publish_locked(int topic_index, const char* text, bool echo_as_debug) {
  if (gMQTTPublishMsg.payload == nullptr || hMqttClient.load() == nullptr) return 0;
  size_t length = strlen(text);
  if (length > MQTT_PAYLOAD_SIZE) {
    printf("INTR_MQTT_ERROR : Payload too long [%zu] for the %zu-byte buffer, not sent\n", length,
           MQTT_PAYLOAD_SIZE);
    return 0;
  }
  memcpy(gMQTTPublishMsg.payload, text, length);
  gMQTTPublishMsg.payloadlen = static_cast<int>(length);
  gMQTTPublishMsg.qos = gMqttDetails.topic_qos[topic_index];
  gMQTTPublishMsg.retained = 0;
  if (echo_as_debug)
    log_debug("INTER_MQTT_INFO :::: Payload [%s] Len[%d]\n", text, gMQTTPublishMsg.payloadlen);
  else
    printf("INTER_MQTT_INFO :::: Payload [%s] Len[%d]\n", text, gMQTTPublishMsg.payloadlen);
  int rc = MQTTClient_publishMessage(hMqttClient.load(), gMqttDetails.topics[topic_index],
                                     &gMQTTPublishMsg, &gToken);
  if (rc != MQTTCLIENT_SUCCESS) {
    printf("INTR_MQTT_ERROR : Fail to send the data [%d]\n", rc);
    return 0;
  }
  return 1;
}

// Sends what was published before the first connection, ahead of anything
// the OBD thread publishes from now on (it waits for the same lock).
void release_held_on_first_connection() {
  std::lock_guard<std::mutex> lock(g_link_mutex);
  if (publish_hold_open())
    release_held_publishes([](int topic_index, const char* text) {
      return publish_locked(topic_index, text, false);
    });
}

}  // namespace

namespace {

// Until the link's first connection a publish is held and counts as
// accepted: it goes out as soon as the link is up.
int publish(int topic_index, const char* text, bool echo_as_debug) {
  if (topic_index < 0 || topic_index >= MQTT_TOPIC_SLOTS || text == nullptr) return 0;
  std::lock_guard<std::mutex> lock(g_link_mutex);
  if (publish_hold_open()) return hold_publish(topic_index, text);
  return publish_locked(topic_index, text, echo_as_debug);
}

}  // namespace

int MQTT_Publish_Data(int topic_index, const char* text) { return publish(topic_index, text, false); }

int MQTT_Publish_Data_quietly(int topic_index, const char* text) {
  return publish(topic_index, text, true);
}
