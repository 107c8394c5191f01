#include "agent/bus/can_interface.h"

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

can_cfg_entry can_cfg[2] = {
    {-1, 0x7DF, 0x7E8, 0x7F8},
    {-1, 0x18DB33F1, 0x18DAF110, 0x1FFFFFFF},
};

namespace {

constexpr size_t COMMAND_LINE_SIZE = 128;
constexpr const char* CAN_IFNAME = "can0";
// Error classes the exchange sees (and logs): transmit time-outs, controller
// problems (error-passive, overruns), bus-off and missing acknowledgements.
// The SJA1000 driver, for one, never reports a transmit time-out.
constexpr can_err_mask_t CAN_ERROR_MASK =
    CAN_ERR_TX_TIMEOUT | CAN_ERR_CRTL | CAN_ERR_ACK | CAN_ERR_BUSOFF | CAN_ERR_RESTARTED;

int run_through_shell(const char* command_line) { return system(command_line); }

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

// A command counts as done only when it ran and exited with status 0.
bool command_succeeded(int status) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

can_command_runner g_can_command_runner = run_through_shell;
int g_can_bound_ifindex = 0;

int can_setup(const char* ifname, long long bitrate) {
  char lines[3][COMMAND_LINE_SIZE];
  int lengths[3] = {
      snprintf(lines[0], COMMAND_LINE_SIZE, "sudo -n ip link set %s down", ifname),
      snprintf(lines[1], COMMAND_LINE_SIZE,
               "sudo -n ip link set %s up type can bitrate %lld restart-ms %d", ifname, bitrate,
               CAN_BUS_OFF_RESTART_MS),
      snprintf(lines[2], COMMAND_LINE_SIZE, "sudo -n ip link set %s up", ifname),
  };
  // A line cut to fit would be another command (a shorter bit rate, say), and
  // running only some of them leaves the interface half configured: all or none.
  for (int length : lengths) {
    if (length < 0 || static_cast<size_t>(length) >= COMMAND_LINE_SIZE) {
      fprintf(stderr, "CAN interface commands too long, none run\n");
      return 0;
    }
  }
  // The first failing command ends the bring-up: after a refused bit rate the
  // last line would bring the interface up at the old rate.
  for (const char* line : lines) {
    int status = g_can_command_runner(line);
    if (!command_succeeded(status)) {
      fprintf(stderr, "CAN interface command failed (status %d): %s\n", status, line);
      return 0;
    }
  }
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
