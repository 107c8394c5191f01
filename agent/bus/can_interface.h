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

// Runs one interface command line and waits for it; returns its wait status
// as system() does. Tests replace it to see the lines instead of running them.
using can_command_runner = int (*)(const char* command_line);
extern can_command_runner g_can_command_runner;

// A controller that went bus-off restarts itself after this many ms.
inline constexpr int CAN_BUS_OFF_RESTART_MS = 100;

// Brings the interface up at the bit rate (sudo -n, so a missing rule fails
// instead of asking for a password); 1 when every command succeeded, 0 at the
// first that failed (the rest are not run). Lines that would not fit their
// 128-byte buffer are reported and none is run (0).
int can_setup(const char* ifname, long long bitrate);
// Interface index the sockets were last bound to (0 before any bind).
extern int g_can_bound_ifindex;
// 1 when both sockets are open, bound and filtered; 0 when any step failed.
// Sockets left from an earlier call are closed first, so retries and reloads
// never accumulate descriptors.
int init_can_socket();
