#include "agent/obd/vehicle_info.h"

#include <cstdio>
#include <cstring>

#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/ecu_list.h"
#include "common/ecu_info_keys.h"

vehicle_info_record g_vehicle_info[MAX_VEHICLE_INFO_RECORDS];
int32_t g_vehicle_info_count = 0;
char g_can_protocol[CAN_PROTOCOL_SIZE] = "";
other_ecu_info g_other_ecu_info[MAX_ECUS - 1];
int32_t g_other_ecu_count = 0;

namespace {

constexpr uint8_t SID_VEHICLE_INFO = 0x09;
constexpr size_t MAX_PRINTED_BYTES = 32;    // of each answer in the log
constexpr uint8_t INFO_TYPES[] = {INFOTYPE_VIN, INFOTYPE_CALIBRATION_ID, INFOTYPE_CVN,
                                  INFOTYPE_ECU_NAME};

void print_answer(const uint8_t* reply, size_t reply_len) {
  log_debug("RESPONSE [INFO] : ");
  for (size_t i = 0; i < reply_len && i < MAX_PRINTED_BYTES; ++i) log_debug("[ %02x ] ", reply[i]);
  log_debug("\n\n");
}

// The InfoTypes one ECU answers, into records (at most max_records); their number.
int read_records(int mode, uint32_t response_id, vehicle_info_record* records, int max_records) {
  int count = 0;
  static uint8_t reply[REPLY_BUFFER_SIZE];
  for (uint8_t info_type : INFO_TYPES) {
    uint8_t request[8];
    prepare_request(request, 0x02, SID_VEHICLE_INFO, info_type);
    size_t reply_len = 0;
    if (send_obd2_request_to(mode, response_id, request, sizeof request, reply, &reply_len,
                             REQ_KIND_VEHICLE_INFO) != exchange_result::answer) {
      printf("OBD2 WARN: Failed to request InfoType %02X\n", info_type);
      continue;
    }
    print_answer(reply, reply_len);
    vehicle_info_record& record = records[count];
    if (vehicle_info_text_from_reply(info_type, reply, reply_len, record.text) == 0) continue;
    record.info_type = info_type;
    printf("InfoType %02X -> %s\n", info_type, record.text);
    if (++count > max_records - 1) break;
  }
  return count;
}

// The other ECUs of the mode, each asked on its own: the panel shows every
// ECU's calibration, CVN and name (the transmission's too).
void read_other_ecus(int mode) {
  g_other_ecu_count = 0;
  for (int e = 1; e < g_ecu_count && e < MAX_ECUS; ++e) {
    const ecu_entry& ecu = g_ecu_list[e];
    if (ecu.mode != mode || ecu.response_id == ANY_ECU) continue;
    other_ecu_info& other = g_other_ecu_info[g_other_ecu_count];
    other.response_id = ecu.response_id;
    printf("OBD2_INFO : Reading the information of ECU 0x%X\n", ecu.response_id);
    other.record_count = read_records(mode, ecu.response_id, other.records, OTHER_ECU_RECORDS);
    ++g_other_ecu_count;
  }
}

}  // namespace

int get_vehicle_info(int mode) {
  g_vehicle_info_count =
      read_records(mode, primary_response_id(mode), g_vehicle_info, MAX_VEHICLE_INFO_RECORDS);
  read_other_ecus(mode);
  return g_vehicle_info_count > 0 ? 1 : 0;
}

void build_vehicle_info_json(int mode) {
  const char* name = ecu_info_keys::PROTO_UNKNOWN;
  if (mode == ADDR_MODE_11BIT) name = ecu_info_keys::PROTO_11BIT;
  if (mode == ADDR_MODE_29BIT) name = ecu_info_keys::PROTO_29BIT;
  snprintf(g_can_protocol, sizeof g_can_protocol, "%s", name);
}
