#include "tools/ecu-sim/socketcan_link.h"

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int socketcan_attach(const char* ifname) {
  if (strlen(ifname) >= IFNAMSIZ) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
  if (fd < 0) return -1;
  struct ifreq ifr;
  memset(&ifr, 0, sizeof ifr);
  snprintf(ifr.ifr_name, IFNAMSIZ, "%s", ifname);
  struct sockaddr_can address;
  memset(&address, 0, sizeof address);
  address.can_family = AF_CAN;
  if (ioctl(fd, SIOCGIFINDEX, &ifr) == 0) {
    address.can_ifindex = ifr.ifr_ifindex;
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0) return fd;
  }
  int saved = errno;
  close(fd);
  errno = saved;
  return -1;
}
