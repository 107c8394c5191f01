// The agent's MQTT link to the local broker.
#pragma once

#include <MQTTClient.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Topic slots: 0 publishes replies ("dt/app_to_ui/resp"), 1 receives commands
// ("dt/ui_to_app/cmd", the one topic the agent subscribes to).
inline constexpr int TOPIC_SLOT_RESP = 0;
inline constexpr int TOPIC_SLOT_CMD = 1;

inline constexpr int MQTT_TOPIC_SLOTS = 50;
inline constexpr size_t MQTT_TOPIC_SIZE = 128;         // bytes per topic slot, terminator included
inline constexpr size_t MQTT_PAYLOAD_SIZE = 4000;      // outgoing payload buffer
inline constexpr size_t MQTT_RECEIVE_SIZE = 1024;      // received command, terminator included

struct MqttDetails {
  char client_id[64];
  char broker_address[64];
  char topics[MQTT_TOPIC_SLOTS][MQTT_TOPIC_SIZE];
  int32_t topic_qos[MQTT_TOPIC_SLOTS];
  int32_t keep_alive;  // seconds
  int32_t cleansession;
};

extern const MqttDetails gMqttDetails;
// Read by the connection-lost callback on the library's thread.
extern std::atomic<MQTTClient> hMqttClient;

void* proto_intrnl_mqtt_main(void* arg);

// Steps of the link's state machine; 1 on success, 0 on failure.
int mqtt_init();
int mqtt_connect();
int mqtt_subscriber_topics();
int MQTT_Disconnect();

// Publishes text on the topic of a slot; 1 when the library accepted it, or
// when it is held until the link's first connection (publish_hold.h).
int MQTT_Publish_Data(int topic_index, const char* text);
// The same, for a text sent several times a second (the live reply) or
// every few seconds (the status words of the heartbeat): its
// echo is a debug line.
int MQTT_Publish_Data_quietly(int topic_index, const char* text);
