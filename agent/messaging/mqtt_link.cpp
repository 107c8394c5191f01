#include "agent/messaging/mqtt_link.h"

#include <unistd.h>

void* proto_intrnl_mqtt_main(void*) {
  for (;;) sleep(5);
  return nullptr;
}

int MQTT_Publish_Data(int, const char*) { return 0; }

void handle_incoming_packet(const char*) {}
