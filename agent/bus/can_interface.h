// The CAN interface can0 and the two receive-filtered raw sockets.
#pragma once

#include <cstdint>

inline constexpr int ADDR_MODE_11BIT = 1;
inline constexpr int ADDR_MODE_29BIT = 2;

struct can_cfg_entry {
  int32_t socket_fd;
  uint32_t request_id;
  uint32_t filter_id;
  uint32_t filter_mask;
};

// Index 0 for mode 1 (11-bit), index 1 for every other mode.
extern can_cfg_entry can_cfg[2];

// Runs one interface command line and waits for it; its status is not used.
// Tests replace it to see the lines instead of running them.
using can_command_runner = int (*)(const char* command_line);
extern can_command_runner g_can_command_runner;

// Brings the interface up at the bit rate; always 1 (command status ignored).
// Lines that would not fit their 128-byte buffer are reported and none is run.
int can_setup(const char* ifname, long long bitrate);
// 1 when both sockets are open, bound and filtered; 0 when any step failed.
// Sockets left from an earlier call are closed first, so retries and reloads
// never accumulate descriptors.
int init_can_socket();
