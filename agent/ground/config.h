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

// The same load, after checking every member against its type and range: a
// member of the wrong type or out of range takes its value from the factory
// file at factory_path (config_repair.h), the mended file is written back
// and the old one kept as path + ".broken". *mended counts the mended
// members (0 for a sound file); 0 is returned, with nothing mended, exactly
// when parse_config_json would fail.
int load_config_json(const char* path, const char* factory_path, int* mended);
