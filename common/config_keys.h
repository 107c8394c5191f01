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
// live_page.sensors holds one entry per catalogue PID (pid_keys::COUNT); an
// engine type's sensors one per relay output (protocol::RELAY_COUNT).
// Entries past these counts are cut.

}  // namespace config_keys
