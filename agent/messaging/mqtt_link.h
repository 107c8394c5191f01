// The agent's MQTT link to the local broker.
#pragma once

// Topic slots: 0 publishes replies ("dt/app_to_ui/resp"), 1 receives commands.
inline constexpr int TOPIC_SLOT_RESP = 0;
inline constexpr int TOPIC_SLOT_CMD = 1;

void* proto_intrnl_mqtt_main(void* arg);

// Publishes text on the topic of a slot; 1 when the library accepted it.
int MQTT_Publish_Data(int topic_index, const char* text);

// Routes one received command text by its TYP.
void handle_incoming_packet(const char* text);
