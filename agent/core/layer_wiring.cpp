#include "agent/core/layer_wiring.h"

#include "agent/core/command_intake.h"
#include "agent/ground/status_publisher.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/messaging/packet_routing.h"
#include "agent/messaging/status_packet.h"
#include "agent/relays/relay_bank.h"
#include "common/protocol.h"

int publish_status_packet(int cmd, int error, const char* word) {
  char packet[STATUS_PKT_SIZE];
  if (create_pkt_without_data(packet, protocol::TYP_OBD, cmd, error, word) == 0) return 0;
  return MQTT_Publish_Data_quietly(TOPIC_SLOT_RESP, packet);
}

void wire_layers() {
  set_packet_receivers({command_for_can, get_gpio_cntrl_pkt});
  set_status_publisher(publish_status_packet);
}
