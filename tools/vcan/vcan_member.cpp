#include "tools/vcan/vcan_member.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/vcan/vcan_wire.h"

int vcan_attach(const char* ifname) {
  struct sockaddr_un address;
  socklen_t length = vcan_bus_address(ifname, &address);
  if (length == 0) {
    errno = EINVAL;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), length) < 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

int vcan_send_frame(int fd, const can_frame& frame) {
  ssize_t sent = send(fd, &frame, sizeof frame, MSG_NOSIGNAL);
  return sent == static_cast<ssize_t>(sizeof frame);
}

int vcan_set_filters(int fd, const can_filter* filters, size_t count) {
  if (count > VCAN_FILTER_MAX) {
    errno = EINVAL;
    return 0;
  }
  unsigned char datagram[VCAN_DATAGRAM_MAX];
  memcpy(datagram, VCAN_FILTER_TAG, VCAN_TAG_SIZE);
  for (size_t i = 0; i < count; ++i) {
    uint32_t pair[2] = {filters[i].can_id, filters[i].can_mask};
    memcpy(datagram + VCAN_TAG_SIZE + 8 * i, pair, sizeof pair);
  }
  size_t length = VCAN_TAG_SIZE + 8 * count;
  return send(fd, datagram, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

int vcan_set_error_mask(int fd, uint32_t mask) {
  unsigned char datagram[VCAN_TAG_SIZE + sizeof mask];
  memcpy(datagram, VCAN_ERROR_MASK_TAG, VCAN_TAG_SIZE);
  memcpy(datagram + VCAN_TAG_SIZE, &mask, sizeof mask);
  return send(fd, datagram, sizeof datagram, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof datagram);
}
