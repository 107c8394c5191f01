// The kernel keeps a socket bound while its interface is down, but unbinds it
// for good when the interface is deleted (a re-created can0 is another
// interface); only a new bring-up and new sockets recover from either.
#include "agent/bus/can_link_watch.h"

#include <linux/can.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "agent/bus/can_interface.h"

namespace {

const char* socket_fault(int fd) {
  if (fd < 0) return "socket closed";
  struct pollfd state = {fd, 0, 0};
  if (poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLNVAL))) return "bus hung up";
  struct sockaddr_can address;
  memset(&address, 0, sizeof address);
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &length) == 0 &&
      address.can_family == AF_CAN && address.can_ifindex == 0)
    return "socket unbound";
  return nullptr;
}

const char* interface_fault(int fd, const char* ifname) {
  struct ifreq ifr;
  memset(&ifr, 0, sizeof ifr);
  snprintf(ifr.ifr_name, IFNAMSIZ, "%s", ifname);
  if (ioctl(fd, SIOCGIFINDEX, &ifr) < 0) return "interface missing";
  if (ifr.ifr_ifindex != g_can_bound_ifindex) return "interface re-created";
  if (ioctl(fd, SIOCGIFFLAGS, &ifr) < 0) return "interface missing";
  if ((ifr.ifr_flags & IFF_UP) == 0) return "interface down";
  return nullptr;
}

}  // namespace

const char* can_link_fault(const char* ifname) {
  for (const can_cfg_entry& entry : can_cfg) {
    if (const char* fault = socket_fault(entry.socket_fd)) return fault;
  }
  return interface_fault(can_cfg[0].socket_fd, ifname);
}
