#include "agent/core/error_reply.h"

#include <cstdio>

#include "agent/messaging/mqtt_link.h"
#include "agent/messaging/status_packet.h"
#include "common/protocol.h"

int publish_error_reply(int cmd, const char* word, const char* publish_failed_text) {
  char packet[STATUS_PKT_SIZE];
  if (create_pkt_without_data(packet, protocol::TYP_OBD, cmd, 1, word) == 0) {
    printf("OBD2_ERROR : Error while creating error packet.\n");
    return 0;
  }
  if (MQTT_Publish_Data(TOPIC_SLOT_RESP, packet) == 0) {
    printf("%s\n", publish_failed_text);
    return 0;
  }
  return 1;
}
