// Member names of ecu_info.json.
#pragma once

namespace ecu_info_keys {

inline constexpr const char* ECU_INFO = "ECU_INFO";
inline constexpr const char* VID = "VID";      // InfoType 0x02
inline constexpr const char* CID = "CID";      // InfoType 0x04
inline constexpr const char* CVN = "CVN";      // InfoType 0x06
inline constexpr const char* ECUNM = "ECUNM";  // InfoType 0x0A
inline constexpr const char* PROTO = "PROTO";
inline constexpr const char* BR = "BR";
inline constexpr const char* LIVE_PIDS = "LIVE_PIDS";
// After LIVE_PIDS, only with several ECUs: the identification of every ECU
// but the primary, each {"ID": "0x7E9", "VID", "CID", "CVN", "ECUNM"}.
inline constexpr const char* OTHER_ECUS = "OTHER_ECUS";
inline constexpr const char* ID = "ID";

inline constexpr const char* NOT_AVAILABLE = "N/A";
inline constexpr const char* PROTO_11BIT = "ISO15765-4 (11-bit)";
inline constexpr const char* PROTO_29BIT = "ISO15765-4 (29-bit)";
inline constexpr const char* PROTO_UNKNOWN = "UNKNOWN";

}  // namespace ecu_info_keys
