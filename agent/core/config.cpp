#include "agent/core/config.h"

int32_t g_can_padding = 0;
int32_t g_can_bitrate = 0;
char g_live_sensor_names[MAX_LIVE_SENSORS][CONFIG_NAME_SIZE];
int32_t g_live_sensor_count = 0;
char g_dtc_names[MAX_DTC_KINDS][CONFIG_NAME_SIZE];
int32_t g_dtc_count = 0;

int parse_config_json(const char* /*path*/) { return 0; }
