// Member names of config.json.
#pragma once

namespace config_keys {

inline constexpr const char* CAN_PORT = "can_port";
inline constexpr const char* PADDING = "padding";
inline constexpr const char* BITRATE = "BR";
inline constexpr const char* CAN_TYPE = "Can_Type";
inline constexpr const char* ENGINE_TYPE = "Engine_type";

inline constexpr const char* LIVE_PAGE = "live_page";
inline constexpr const char* SENSORS = "sensors";
inline constexpr const char* SENSOR_COUNT = "sensor_count";
inline constexpr const char* NAME = "name";
inline constexpr const char* FNAME = "fname";
inline constexpr const char* UNIT = "unit";
inline constexpr const char* SHOW = "show";
inline constexpr const char* ID = "id";

inline constexpr const char* SHOW_DTC = "show_dtc";
inline constexpr const char* STRDTC = "STRDTC";
inline constexpr const char* PNDDTC = "PNDDTC";
inline constexpr const char* PRMDTC = "PRMDTC";

inline constexpr const char* HOME_PAGE = "home_page";

// Engine types the panel offers; each names an object of config.json.
inline constexpr const char* ENGINE_MAHINDRA = "Mahindra";
inline constexpr const char* ENGINE_MARUTI = "Maruti";
inline constexpr const char* ENGINE_JEEP = "Jeep";

// What a member may hold; a member outside its range takes the factory
// file's value when a program loads the file.
inline constexpr long long PADDING_MIN = 0;  // a fill byte
inline constexpr long long PADDING_MAX = 255;
inline constexpr long long BITRATE_MIN = 1;  // bit/s; classic CAN ends at 1 Mbit/s
inline constexpr long long BITRATE_MAX = 1000000;
inline constexpr const char* CAN_TYPE_CAN = "CAN";
inline constexpr const char* CAN_TYPE_CANFD = "CANFD";
// Why a member was mended, as both programs log it.
inline constexpr const char* NOT_A_FILL_BYTE = "is not a fill byte 0 to 255";
inline constexpr const char* NOT_A_BIT_RATE = "is not a bit rate of 1 to 1000000";
inline constexpr const char* NOT_A_FLAG = "is not 0 or 1";
inline constexpr const char* NOT_A_COUNT = "is not a count";
inline constexpr const char* NOT_A_CAN_TYPE = "is not \"CAN\" or \"CANFD\"";
inline constexpr const char* NOT_AN_OBJECT = "is not an object";
inline constexpr const char* NOT_AN_ARRAY = "is not an array";
inline constexpr const char* NOT_A_TEXT = "is not a text";
// live_page.sensors holds one entry per catalogue PID (pid_keys::COUNT); an
// engine type's sensors one per relay output (protocol::RELAY_COUNT).
// Entries past these counts are cut.

}  // namespace config_keys
