// Live sensor values: one service-01 request per configured sensor, and the
// live reply text with its own line layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/ground/config.h"

inline constexpr size_t LIVE_REPLY_SIZE = 4096;

// One sensor of the live pass: every configured short key, announced by the
// ECU or not.
struct live_request {
  uint8_t pid_number;
  char sensor_name[CONFIG_NAME_SIZE];
};

extern live_request supported_pids[MAX_LIVE_SENSORS];
extern int32_t g_supported_pid_count;
// The live reply text; published and cleared by the command dispatch.
extern char json_output[LIVE_REPLY_SIZE];

// Copies the configured live sensor names and their count.
void get_live_info(int32_t* count, char names[MAX_LIVE_SENSORS][CONFIG_NAME_SIZE]);
// Rebuilds the request list from the configuration; always 1.
int get_pid_list();
// Reads every listed sensor once; json_output, or nullptr when none answered.
char* handle_live_mode(int mode);
// Writes the live reply for the list into json_output: values[i] where
// answered[i], "--" elsewhere.
void build_live_reply(const float* values, const bool* answered);
