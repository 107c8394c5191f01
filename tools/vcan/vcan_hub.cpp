#include "tools/vcan/vcan_hub.h"

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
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
  unsigned long long node = 0;  // 0: a node of its own
  bool told_passive = false;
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


// ISO 11898-1 counting: +8 for a frame that fails, -1 for one that goes
// through; error-passive from 128, bus-off beyond 255.
constexpr int TX_ERROR_STEP = 8;
constexpr int PASSIVE_COUNT = 128;
constexpr int WARNING_COUNT = 96;
constexpr int BUS_OFF_COUNT = 256;
constexpr uint16_t COUNTER_MAX = 255;  // an 8-bit counter register, as the SJA1000's

}  // namespace

struct vcan_hub {
  int listen_fd = -1;
  vcan_fault fault = vcan_fault::none;
  // The transmit error counter of the last sender's controller. A node that
  // nobody acknowledges stops counting at error-passive (an acknowledgement
  // error of an error-passive node does not count).
  int tx_errors = 0;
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

int controller_state(const vcan_hub& hub) {
  if (hub.fault == vcan_fault::bus_off || hub.tx_errors >= BUS_OFF_COUNT) return CAN_STATE_BUS_OFF;
  if (hub.tx_errors >= PASSIVE_COUNT) return CAN_STATE_ERROR_PASSIVE;
  if (hub.tx_errors >= WARNING_COUNT) return CAN_STATE_ERROR_WARNING;
  return CAN_STATE_ERROR_ACTIVE;
}

void answer_state(const vcan_hub& hub, member& m) {
  unsigned char reply[VCAN_STATE_SIZE];
  int32_t state = controller_state(hub);
  uint16_t counters[2] = {static_cast<uint16_t>(std::min<int>(hub.tx_errors, COUNTER_MAX)), 0};
  memcpy(reply, VCAN_STATE_TAG, VCAN_TAG_SIZE);
  memcpy(reply + VCAN_TAG_SIZE, &state, sizeof state);
  memcpy(reply + VCAN_TAG_SIZE + sizeof state, counters, sizeof counters);
  if (send(m.fd, reply, sizeof reply, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN)
    m.gone = true;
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
  } else if (length == VCAN_TAG_SIZE + sizeof(uint32_t) &&
             memcmp(datagram, VCAN_NODE_TAG, VCAN_TAG_SIZE) == 0) {
    uint32_t node = 0;
    memcpy(&node, datagram + VCAN_TAG_SIZE, sizeof node);
    m.node = node;
  } else if (length == VCAN_TAG_SIZE && memcmp(datagram, VCAN_STATE_TAG, VCAN_TAG_SIZE) == 0) {
    answer_state(hub, m);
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

bool same_node(const member& a, const member& b) {
  return &a == &b || (a.node != 0 && a.node == b.node);
}

// What the sender's controller reports of its frame, to every member of its
// node that asked for that class, as the kernel does to every socket of the
// interface.
void report_to_node(vcan_hub& hub, const member& sender, canid_t classes, uint8_t controller) {
  can_frame error{};
  error.can_id = CAN_ERR_FLAG | classes;
  error.can_dlc = CAN_ERR_DLC;
  error.data[1] = controller;
  for (auto& m : hub.members) {
    if (m->gone || !same_node(*m, sender) || !accepts(*m, error)) continue;
    if (m->outbox.size() < OUTBOX_LIMIT) m->outbox.push_back(error);
  }
}

bool acknowledged(const vcan_hub& hub, const member& sender) {
  for (const auto& m : hub.members) {
    if (!m->gone && !same_node(*m, sender)) return true;
  }
  return false;
}

// False when the frame does not reach the bus: a fault, or no other node to
// acknowledge it.
bool transmitted(vcan_hub& hub, member& sender) {
  if (hub.fault == vcan_fault::bus_off) {
    hub.tx_errors = BUS_OFF_COUNT;
    report_to_node(hub, sender, CAN_ERR_BUSOFF, 0);
    return false;
  }
  if (hub.fault == vcan_fault::error_passive) {
    hub.tx_errors = std::max(hub.tx_errors, PASSIVE_COUNT + TX_ERROR_STEP);
    if (!sender.told_passive) report_to_node(hub, sender, CAN_ERR_CRTL, CAN_ERR_CRTL_TX_PASSIVE);
    sender.told_passive = true;
    return false;
  }
  if (!acknowledged(hub, sender)) {
    if (hub.tx_errors < PASSIVE_COUNT) hub.tx_errors += TX_ERROR_STEP;
    report_to_node(hub, sender, CAN_ERR_ACK, 0);
    return false;
  }
  if (hub.tx_errors > 0) --hub.tx_errors;
  return true;
}

void route(vcan_hub& hub, const routed_frame& r) {
  member* sender = nullptr;
  for (auto& m : hub.members) {
    if (m->serial == r.sender) sender = m.get();
  }
  // A sender gone since has no controller left to report to.
  if (sender != nullptr && !sender->gone && !transmitted(hub, *sender)) return;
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

vcan_hub* vcan_hub_open(const char* ifname, vcan_fault fault) {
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
  hub->fault = fault;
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
