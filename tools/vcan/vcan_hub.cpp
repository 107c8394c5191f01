#include "tools/vcan/vcan_hub.h"

#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "tools/vcan/vcan_wire.h"

namespace {

constexpr size_t OUTBOX_LIMIT = 65536;        // frames queued for a slow member, then dropped
constexpr int DATAGRAMS_PER_MEMBER_PASS = 512;  // so one busy member cannot starve the others

struct member {
  int fd;
  unsigned long long serial;  // names the sender of a held frame after members come and go
  bool filtered = false;      // a member that never set filters receives every frame
  std::vector<can_filter> filters;
  uint32_t error_mask = 0;
  std::deque<can_frame> outbox;
  bool gone = false;
};

struct routed_frame {
  unsigned long long sender;
  can_frame frame;
};

bool accepts(const member& m, const can_frame& frame) {
  if (frame.can_id & CAN_ERR_FLAG) return (m.error_mask & frame.can_id & CAN_ERR_MASK) != 0;
  if (!m.filtered) return true;
  for (const can_filter& f : m.filters) {
    if ((frame.can_id & f.can_mask) == (f.can_id & f.can_mask)) return true;
  }
  return false;
}

void apply_filters(member& m, const unsigned char* datagram, size_t length) {
  size_t count = (length - VCAN_TAG_SIZE) / 8;
  m.filtered = true;
  m.filters.resize(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t pair[2];
    memcpy(pair, datagram + VCAN_TAG_SIZE + 8 * i, sizeof pair);
    m.filters[i] = {pair[0], pair[1]};
  }
}

}  // namespace

struct vcan_hub {
  int listen_fd = -1;
  unsigned long long next_serial = 1;
  std::vector<std::unique_ptr<member>> members;
  // Frames read in the last round. They are routed one round later, after a
  // further read of every member, so a filter or a member that was in place
  // before a frame was sent always sees that frame.
  std::vector<routed_frame> held;
  std::vector<routed_frame> fresh;
};

namespace {

void accept_members(vcan_hub& hub) {
  for (;;) {
    int fd = accept4(hub.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    auto m = std::make_unique<member>();
    m->fd = fd;
    m->serial = hub.next_serial++;
    hub.members.push_back(std::move(m));
  }
}

void take_datagram(vcan_hub& hub, member& m, const unsigned char* datagram, size_t length) {
  if (length == sizeof(can_frame)) {
    routed_frame r;
    r.sender = m.serial;
    memcpy(&r.frame, datagram, sizeof r.frame);
    hub.fresh.push_back(r);
  } else if (length >= VCAN_TAG_SIZE && (length - VCAN_TAG_SIZE) % 8 == 0 &&
             memcmp(datagram, VCAN_FILTER_TAG, VCAN_TAG_SIZE) == 0) {
    apply_filters(m, datagram, length);
  } else if (length == VCAN_TAG_SIZE + sizeof(uint32_t) &&
             memcmp(datagram, VCAN_ERROR_MASK_TAG, VCAN_TAG_SIZE) == 0) {
    memcpy(&m.error_mask, datagram + VCAN_TAG_SIZE, sizeof m.error_mask);
  }
  // Anything else is not part of the contract and is dropped.
}

void read_member(vcan_hub& hub, member& m) {
  unsigned char datagram[VCAN_DATAGRAM_MAX];
  for (int i = 0; i < DATAGRAMS_PER_MEMBER_PASS && !m.gone; ++i) {
    ssize_t got = recv(m.fd, datagram, sizeof datagram, MSG_DONTWAIT | MSG_TRUNC);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) {
      m.gone = true;
      return;
    }
    if (static_cast<size_t>(got) <= sizeof datagram) take_datagram(hub, m, datagram, got);
  }
}

void route(vcan_hub& hub, const routed_frame& r) {
  for (auto& m : hub.members) {
    if (m->gone || m->serial == r.sender || !accepts(*m, r.frame)) continue;
    if (m->outbox.size() < OUTBOX_LIMIT) m->outbox.push_back(r.frame);
  }
}

void flush_member(member& m) {
  while (!m.outbox.empty() && !m.gone) {
    ssize_t sent = send(m.fd, &m.outbox.front(), sizeof(can_frame), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (sent < 0) m.gone = true;
    m.outbox.pop_front();
  }
}

void drop_gone_members(vcan_hub& hub) {
  for (size_t i = 0; i < hub.members.size();) {
    if (hub.members[i]->gone) {
      close(hub.members[i]->fd);
      hub.members.erase(hub.members.begin() + i);
    } else {
      ++i;
    }
  }
}

void run_round(vcan_hub& hub) {
  accept_members(hub);
  for (auto& m : hub.members) read_member(hub, *m);
  for (const routed_frame& r : hub.held) route(hub, r);
  hub.held.swap(hub.fresh);
  hub.fresh.clear();
  for (auto& m : hub.members) flush_member(*m);
  drop_gone_members(hub);
}

}  // namespace

vcan_hub* vcan_hub_open(const char* ifname) {
  struct sockaddr_un address;
  socklen_t length = vcan_bus_address(ifname, &address);
  if (length == 0) {
    errno = EINVAL;
    return nullptr;
  }
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), length) < 0 || listen(fd, 64) < 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return nullptr;
  }
  vcan_hub* hub = new vcan_hub;
  hub->listen_fd = fd;
  return hub;
}

int vcan_hub_serve(vcan_hub* hub, int stop_fd) {
  std::vector<struct pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({stop_fd, POLLIN, 0});
    fds.push_back({hub->listen_fd, POLLIN, 0});
    for (auto& m : hub->members) {
      short events = POLLIN;
      if (!m->outbox.empty()) events |= POLLOUT;
      fds.push_back({m->fd, events, 0});
    }
    int timeout_ms = hub->held.empty() ? -1 : 0;
    if (poll(fds.data(), fds.size(), timeout_ms) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (fds[0].revents) return 1;
    run_round(*hub);
  }
}

void vcan_hub_close(vcan_hub* hub) {
  if (hub == nullptr) return;
  for (auto& m : hub->members) close(m->fd);
  close(hub->listen_fd);
  delete hub;
}
