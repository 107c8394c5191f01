#include "agent/bus/can_interface.h"

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <libsocketcan.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

can_cfg_entry can_cfg[2] = {
    {-1, 0x7DF, 0x7E8, 0x7F8},
    {-1, 0x18DB33F1, 0x18DAF100, 0x1FFFFF00},  // 0x18DAF1xx: every ECU answering tester 0xF1
};

namespace {

constexpr const char* CAN_IFNAME = "can0";
// Error classes the exchange sees (and logs): transmit time-outs, controller
// problems (error-passive, overruns), bus-off and missing acknowledgements.
// The SJA1000 driver, for one, never reports a transmit time-out.
constexpr can_err_mask_t CAN_ERROR_MASK =
    CAN_ERR_TX_TIMEOUT | CAN_ERR_CRTL | CAN_ERR_ACK | CAN_ERR_BUSOFF | CAN_ERR_RESTARTED;

// libsocketcan takes the bit rate as __u32.
int library_set_bitrate(const char* ifname, uint32_t bitrate) { return can_set_bitrate(ifname, bitrate); }
int library_set_restart_ms(const char* ifname, uint32_t restart_ms) {
  return can_set_restart_ms(ifname, restart_ms);
}

void close_socket(can_cfg_entry& entry) {
  if (entry.socket_fd >= 0) close(entry.socket_fd);
  entry.socket_fd = -1;
}

// The first failing step names itself, closes the socket and ends this entry.
int fail_entry(can_cfg_entry& entry, const char* message) {
  perror(message);
  close_socket(entry);
  return 0;
}

int set_up_entry(can_cfg_entry& entry, int creation_errno) {
  if (entry.socket_fd < 0) {
    errno = creation_errno;
    return fail_entry(entry, "CAN socket creation failed");
  }

  struct ifreq ifr;
  memset(&ifr, 0, sizeof ifr);
  snprintf(ifr.ifr_name, IFNAMSIZ, "%s", CAN_IFNAME);
  if (ioctl(entry.socket_fd, SIOCGIFINDEX, &ifr) < 0)
    return fail_entry(entry, "CAN interface index failed");

  struct sockaddr_can addr;
  memset(&addr, 0, sizeof addr);
  addr.can_family = AF_CAN;
  addr.can_ifindex = ifr.ifr_ifindex;
  if (bind(entry.socket_fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) < 0)
    return fail_entry(entry, "CAN socket bind failed");
  g_can_bound_ifindex = ifr.ifr_ifindex;

  struct can_filter filter = {entry.filter_id, entry.filter_mask};
  if (setsockopt(entry.socket_fd, SOL_CAN_RAW, CAN_RAW_FILTER, &filter, sizeof filter) < 0)
    return fail_entry(entry, "CAN filter setup failed");

  can_err_mask_t error_mask = CAN_ERROR_MASK;
  if (setsockopt(entry.socket_fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &error_mask,
                 sizeof error_mask) < 0)
    return fail_entry(entry, "CAN error filter setup failed");
  return 1;
}

// Reports the failed step with the system's error text; libsocketcan has
// already printed its own line ("RTNETLINK answers: ..." or "Cannot find
// device ...").
int fail_setup(const char* step, const char* ifname, int error) {
  fprintf(stderr, "CAN interface %s failed (%s): %s\n", step, ifname,
          error != 0 ? strerror(error) : "no reason given");
  return 0;
}

}  // namespace

can_link_calls g_can_link_calls = {can_do_stop,  library_set_bitrate, library_set_restart_ms,
                                   can_do_start, can_get_state,       can_get_berr_counter};
int g_can_bound_ifindex = 0;

int can_setup(const char* ifname, long long bitrate) {
  if (bitrate < 1 || bitrate > static_cast<long long>(UINT32_MAX)) {
    fprintf(stderr, "CAN bit rate %lld out of range, %s left as it is\n", bitrate, ifname);
    return 0;
  }
  // The kernel takes a bit rate and a restart time only while the interface
  // is down (EBUSY otherwise). The first failing step ends the bring-up: after
  // a refused bit rate, bringing it up would run it at the old rate.
  errno = 0;
  if (g_can_link_calls.stop(ifname) != 0) return fail_setup("stop", ifname, errno);
  if (g_can_link_calls.set_bitrate(ifname, static_cast<uint32_t>(bitrate)) != 0)
    return fail_setup("bit rate", ifname, errno);
  if (g_can_link_calls.set_restart_ms(ifname, CAN_BUS_OFF_RESTART_MS) != 0)
    return fail_setup("restart time", ifname, errno);
  if (g_can_link_calls.start(ifname) != 0) return fail_setup("start", ifname, errno);
  return 1;
}

int init_can_socket() {
  int creation_errno[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    close_socket(can_cfg[i]);
    can_cfg[i].socket_fd = socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (can_cfg[i].socket_fd < 0) creation_errno[i] = errno;
  }

  int result = 1;
  for (int i = 0; i < 2; ++i) {
    if (set_up_entry(can_cfg[i], creation_errno[i]) == 0) result = 0;
  }
  return result;
}
