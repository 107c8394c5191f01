// Vehicle identification read with service 09: VIN, calibration ID, CVN and
// ECU name, kept as text records, and the name of the protocol in use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/ground/ecu_list.h"

inline constexpr int MAX_VEHICLE_INFO_RECORDS = 16;
inline constexpr size_t VEHICLE_INFO_TEXT_SIZE = 128;  // 127 characters and the terminator
inline constexpr size_t CAN_PROTOCOL_SIZE = 50;

// InfoTypes asked for, in the order they are asked.
inline constexpr uint8_t INFOTYPE_VIN = 0x02;
inline constexpr uint8_t INFOTYPE_CALIBRATION_ID = 0x04;
inline constexpr uint8_t INFOTYPE_CVN = 0x06;
inline constexpr uint8_t INFOTYPE_ECU_NAME = 0x0A;

struct vehicle_info_record {
  uint8_t info_type;
  char text[VEHICLE_INFO_TEXT_SIZE];
};

// The identification of a listed ECU other than the primary: one record per
// InfoType it answered, in the order asked.
inline constexpr int OTHER_ECU_RECORDS = 4;
struct other_ecu_info {
  uint32_t response_id;
  int32_t record_count;
  vehicle_info_record records[OTHER_ECU_RECORDS];
};
// Every listed ECU but the primary, in list order, as the last
// get_vehicle_info read them (entries up to g_other_ecu_count are valid).
extern other_ecu_info g_other_ecu_info[MAX_ECUS - 1];
extern int32_t g_other_ecu_count;

// Records from index 0 up to g_vehicle_info_count are valid.
extern vehicle_info_record g_vehicle_info[MAX_VEHICLE_INFO_RECORDS];
extern int32_t g_vehicle_info_count;
extern char g_can_protocol[CAN_PROTOCOL_SIZE];

// Asks the primary ECU for the four InfoTypes on the mode, then every other
// listed ECU of the mode (g_other_ecu_info); 1 when at least one record of
// the primary was stored.
int get_vehicle_info(int mode);
// Records the protocol name of the mode.
void build_vehicle_info_json(int mode);

// Checks one exchange reply for the InfoType and renders its payload into
// text (VEHICLE_INFO_TEXT_SIZE bytes), printing the warning of a rejected
// answer; 1 when text holds the record's value (vehicle_info_text.cpp).
int vehicle_info_text_from_reply(uint8_t info_type, const uint8_t* reply, size_t reply_len,
                                 char* text);
