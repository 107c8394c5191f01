// Values the agent takes from config.json, and their loader.
#pragma once

#include <cstdint>

inline constexpr int MAX_LIVE_SENSORS = 87;
inline constexpr int MAX_DTC_KINDS = 3;
inline constexpr int CONFIG_NAME_SIZE = 64;  // 63 bytes of text and the terminator

extern int32_t g_can_padding;  // fill byte of CAN frames (low 8 bits count)
extern int32_t g_can_bitrate;  // bit/s; 0 until a file provides one
extern char g_live_sensor_names[MAX_LIVE_SENSORS][CONFIG_NAME_SIZE];
extern int32_t g_live_sensor_count;
extern char g_dtc_names[MAX_DTC_KINDS][CONFIG_NAME_SIZE];
extern int32_t g_dtc_count;

// 1 when the file was read and parsed, 0 when it could not be opened,
// allocated or parsed; a failed load keeps the previous values.
int parse_config_json(const char* path);
