// Files the two programs share under /opt/quarn/configs.
#pragma once

namespace paths {

inline constexpr const char* CONFIG_DIR = "/opt/quarn/configs";
inline constexpr const char* CONFIG_JSON = "/opt/quarn/configs/config.json";
inline constexpr const char* DEFAULT_CONFIG_JSON =
    "/opt/quarn/configs/default_config/default_config.json";
inline constexpr const char* ECU_INFO_JSON = "/opt/quarn/configs/ecu_info.json";
inline constexpr const char* LOGIN_JSON = "/opt/quarn/configs/log.json";
inline constexpr const char* VERSION_JSON = "/opt/quarn/configs/version.json";
inline constexpr const char* DTC_DOC_DIR = "/opt/quarn/configs/dtc/";

}  // namespace paths
