// The CAN interface can0 and the two receive-filtered raw sockets.
#pragma once

#include <cstdint>

struct can_berr_counter;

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

// The netlink calls that configure the interface (libsocketcan's): each
// returns 0 on success, -1 with errno set on failure. Tests replace them to
// see the calls instead of making them.
struct can_link_calls {
  int (*stop)(const char* ifname);
  int (*set_bitrate)(const char* ifname, uint32_t bitrate);
  int (*set_restart_ms)(const char* ifname, uint32_t restart_ms);
  int (*start)(const char* ifname);
  // What the controller reports of the bus: its CAN_STATE_* and its
  // transmit and receive error counters.
  int (*get_state)(const char* ifname, int* state);
  int (*get_berr_counter)(const char* ifname, struct can_berr_counter* counters);
};
extern can_link_calls g_can_link_calls;

// A controller that went bus-off restarts itself after this many ms.
inline constexpr int CAN_BUS_OFF_RESTART_MS = 100;

// Brings the interface up at the bit rate, through netlink (needs
// CAP_NET_ADMIN): down, bit rate, bus-off restart, up. 1 when every step
// succeeded; 0 at the first that failed, which is reported and ends the
// bring-up (the interface stays down rather than up at its old rate). A bit
// rate outside 1..4294967295 is refused before anything is changed.
int can_setup(const char* ifname, long long bitrate);
// Interface index the sockets were last bound to (0 before any bind).
extern int g_can_bound_ifindex;
// 1 when both sockets are open, bound and filtered; 0 when any step failed.
// Sockets left from an earlier call are closed first, so retries and reloads
// never accumulate descriptors.
int init_can_socket();
