/* libvcan-preload.so: answers a program's SocketCAN raw-socket calls on the
 * stand-in bus (LD_PRELOAD), so the unchanged program runs where the kernel
 * has no CAN. A CAN_RAW socket is a Unix SOCK_SEQPACKET socket that bind()
 * attaches to the bus "vcan/NAME"; read, write, select and poll then work on
 * it directly. The interface set-up calls of libsocketcan (can_do_stop,
 * can_set_bitrate, can_set_restart_ms, can_do_start) are answered as the
 * kernel answers them for a bus that is or is not served, and an interface
 * taken down reads as down; can_get_state and can_get_berr_counter report
 * what the bus says of this process's controller. Every other call passes through untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <linux/can.h>
#include <linux/can/netlink.h>
#include <linux/can/raw.h>
#include <poll.h>
#include <linux/types.h>
#include <net/if.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/vcan/vcan_wire.h"

#define MAX_CAN_SOCKETS 64
#define MAX_INTERFACES 16
#define FIRST_IFINDEX 100 /* clear of the host's own interface numbers */

struct can_socket {
  int fd;           /* -1: free slot */
  ino_t inode;      /* tells a reused descriptor number from ours */
  int attached;     /* bind() has joined the bus */
  int ifindex;      /* the interface bind() named */
  int has_filters;
  uint32_t filter_count;
  struct can_filter filters[VCAN_FILTER_MAX];
  int has_error_mask;
  uint32_t error_mask;
};

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static struct can_socket g_sockets[MAX_CAN_SOCKETS];
static int g_socket_count;
static char g_ifnames[MAX_INTERFACES][VCAN_NAME_MAX + 1];
static int g_ifname_count;
/* Per interface, in this process: taken down by can_do_stop (a served bus
 * starts up, as a configured interface would). */
static int g_link_down[MAX_INTERFACES];

static int (*real_socket)(int, int, int);
static int (*real_ioctl)(int, unsigned long, ...);
static int (*real_bind)(int, const struct sockaddr*, socklen_t);
static int (*real_setsockopt)(int, int, int, const void*, socklen_t);
static int (*real_close)(int);
static ssize_t (*real_read)(int, void*, size_t);
static ssize_t (*real_write)(int, const void*, size_t);

static pthread_once_t g_resolved = PTHREAD_ONCE_INIT;

static void resolve_real_calls(void) {
  real_socket = (int (*)(int, int, int))dlsym(RTLD_NEXT, "socket");
  real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  real_bind = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "bind");
  real_setsockopt = (int (*)(int, int, int, const void*, socklen_t))dlsym(RTLD_NEXT, "setsockopt");
  real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  real_read = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  real_write = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  for (int i = 0; i < MAX_CAN_SOCKETS; ++i) g_sockets[i].fd = -1;
}

static void resolve(void) { pthread_once(&g_resolved, resolve_real_calls); }

static ino_t inode_of(int fd) {
  struct stat st;
  if (fstat(fd, &st) < 0) return 0;
  return st.st_ino;
}

/* The slot of `fd` when it is still the CAN socket we made; call locked. */
static struct can_socket* find_socket(int fd) {
  if (fd < 0 || __atomic_load_n(&g_socket_count, __ATOMIC_RELAXED) == 0) return NULL;
  for (int i = 0; i < MAX_CAN_SOCKETS; ++i) {
    if (g_sockets[i].fd != fd) continue;
    if (g_sockets[i].inode == inode_of(fd)) return &g_sockets[i];
    g_sockets[i].fd = -1; /* closed behind our back and the number reused */
    __atomic_sub_fetch(&g_socket_count, 1, __ATOMIC_RELAXED);
    return NULL;
  }
  return NULL;
}

static int is_can_socket(int fd) {
  if (__atomic_load_n(&g_socket_count, __ATOMIC_RELAXED) == 0) return 0;
  pthread_mutex_lock(&g_lock);
  int found = find_socket(fd) != NULL;
  pthread_mutex_unlock(&g_lock);
  return found;
}

static int fail(int error) {
  errno = error;
  return -1;
}

static int interface_index(const char* name) {
  for (int i = 0; i < g_ifname_count; ++i) {
    if (strcmp(g_ifnames[i], name) == 0) return FIRST_IFINDEX + i;
  }
  if (g_ifname_count == MAX_INTERFACES) return 0;
  memcpy(g_ifnames[g_ifname_count], name, strlen(name) + 1);
  return FIRST_IFINDEX + g_ifname_count++;
}

static const char* interface_name(int ifindex) {
  int i = ifindex - FIRST_IFINDEX;
  if (i < 0 || i >= g_ifname_count) return NULL;
  return g_ifnames[i];
}

static int connect_to_bus(int fd, const char* name) {
  struct sockaddr_un address;
  socklen_t length = vcan_bus_address(name, &address);
  if (length == 0) return fail(ENODEV);
  if (connect(fd, (struct sockaddr*)&address, length) < 0) return fail(ENODEV);
  return 0;
}

/* A bus serves `name` right now: the look-up succeeds only then. */
static int bus_is_served(const char* name) {
  int probe = real_socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (probe < 0) return 0;
  int served = connect_to_bus(probe, name) == 0;
  real_close(probe);
  return served;
}

static int send_datagram(int fd, const void* data, size_t length) {
  if (send(fd, data, length, MSG_NOSIGNAL) == (ssize_t)length) return 0;
  return fail(ENETDOWN);
}

static int send_filters(const struct can_socket* s) {
  unsigned char datagram[VCAN_DATAGRAM_MAX];
  memcpy(datagram, VCAN_FILTER_TAG, VCAN_TAG_SIZE);
  for (uint32_t i = 0; i < s->filter_count; ++i) {
    uint32_t pair[2] = {s->filters[i].can_id, s->filters[i].can_mask};
    memcpy(datagram + VCAN_TAG_SIZE + 8 * i, pair, sizeof pair);
  }
  return send_datagram(s->fd, datagram, VCAN_TAG_SIZE + 8 * s->filter_count);
}

/* Every socket of this process is one controller: the bus lets no socket
 * acknowledge another of the same node. */
static int send_node(const struct can_socket* s) {
  unsigned char datagram[VCAN_TAG_SIZE + sizeof(uint32_t)];
  uint32_t node = (uint32_t)getpid();
  memcpy(datagram, VCAN_NODE_TAG, VCAN_TAG_SIZE);
  memcpy(datagram + VCAN_TAG_SIZE, &node, sizeof node);
  return send_datagram(s->fd, datagram, sizeof datagram);
}

static int send_error_mask(const struct can_socket* s) {
  unsigned char datagram[VCAN_TAG_SIZE + sizeof(uint32_t)];
  memcpy(datagram, VCAN_ERROR_MASK_TAG, VCAN_TAG_SIZE);
  memcpy(datagram + VCAN_TAG_SIZE, &s->error_mask, sizeof s->error_mask);
  return send_datagram(s->fd, datagram, sizeof datagram);
}

int socket(int domain, int type, int protocol) {
  resolve();
  if (domain != PF_CAN || (type & 0xFF) != SOCK_RAW || protocol != CAN_RAW)
    return real_socket(domain, type, protocol);

  int flags = type & (SOCK_NONBLOCK | SOCK_CLOEXEC);
  pthread_mutex_lock(&g_lock);
  struct can_socket* slot = NULL;
  for (int i = 0; i < MAX_CAN_SOCKETS && slot == NULL; ++i) {
    if (g_sockets[i].fd < 0) slot = &g_sockets[i];
  }
  int fd = slot == NULL ? fail(ENOBUFS) : real_socket(AF_UNIX, SOCK_SEQPACKET | flags, 0);
  if (fd >= 0) {
    memset(slot, 0, sizeof *slot);
    slot->fd = fd;
    slot->inode = inode_of(fd);
    __atomic_add_fetch(&g_socket_count, 1, __ATOMIC_RELAXED);
  }
  pthread_mutex_unlock(&g_lock);
  return fd;
}

int ioctl(int fd, unsigned long request, ...) {
  resolve();
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if ((request != SIOCGIFINDEX && request != SIOCGIFFLAGS) || !is_can_socket(fd))
    return real_ioctl(fd, request, argument);

  struct ifreq* ifr = (struct ifreq*)argument;
  char name[IFNAMSIZ];
  memcpy(name, ifr->ifr_name, IFNAMSIZ);
  name[IFNAMSIZ - 1] = '\0';
  if (!bus_is_served(name)) return fail(ENODEV);
  pthread_mutex_lock(&g_lock);
  int ifindex = interface_index(name);
  int down = ifindex != 0 && g_link_down[ifindex - FIRST_IFINDEX];
  pthread_mutex_unlock(&g_lock);
  if (ifindex == 0) return fail(ENODEV);
  if (request == SIOCGIFFLAGS) {
    /* A served bus is an interface that is up and has its carrier, unless
     * this process took it down. */
    ifr->ifr_flags = down ? IFF_NOARP : IFF_UP | IFF_RUNNING | IFF_NOARP;
    return 0;
  }
  ifr->ifr_ifindex = ifindex;
  return 0;
}

int bind(int fd, const struct sockaddr* address, socklen_t length) {
  resolve();
  if (!is_can_socket(fd)) return real_bind(fd, address, length);
  const struct sockaddr_can* can_address = (const struct sockaddr_can*)address;
  if (address == NULL || length < offsetof(struct sockaddr_can, can_ifindex) + sizeof(int) || can_address->can_family != AF_CAN)
    return fail(EINVAL);

  /* The connect runs outside the lock: a bus served from this same process
   * (as in tests) closes its own descriptors through this library. */
  char name[IFNAMSIZ];
  pthread_mutex_lock(&g_lock);
  struct can_socket* s = find_socket(fd);
  const char* known = interface_name(can_address->can_ifindex);
  int result = 0;
  if (s == NULL) {
    result = fail(EBADF);
  } else if (s->attached) {
    result = fail(EINVAL); /* one bus per socket: open another to change */
  } else if (known == NULL) {
    result = fail(ENODEV);
  } else {
    snprintf(name, sizeof name, "%s", known);
  }
  pthread_mutex_unlock(&g_lock);
  if (result != 0) return result;

  if (connect_to_bus(fd, name) != 0) return -1;
  pthread_mutex_lock(&g_lock);
  s = find_socket(fd);
  if (s == NULL) {
    result = fail(EBADF);
  } else {
    s->attached = 1;
    s->ifindex = can_address->can_ifindex;
    result = send_node(s);
    if (result == 0 && s->has_filters) result = send_filters(s);
    if (result == 0 && s->has_error_mask) result = send_error_mask(s);
  }
  pthread_mutex_unlock(&g_lock);
  return result;
}

static int set_can_option(struct can_socket* s, int option, const void* value, socklen_t length) {
  if (option == CAN_RAW_FILTER) {
    if (length % sizeof(struct can_filter) != 0 || length / sizeof(struct can_filter) > VCAN_FILTER_MAX)
      return fail(EINVAL);
    if (length > 0 && value == NULL) return fail(EFAULT);
    s->filter_count = length / sizeof(struct can_filter);
    if (length > 0) memcpy(s->filters, value, length);
    s->has_filters = 1;
    return s->attached ? send_filters(s) : 0;
  }
  if (option == CAN_RAW_ERR_FILTER) {
    if (length != sizeof(can_err_mask_t)) return fail(EINVAL);
    if (value == NULL) return fail(EFAULT);
    memcpy(&s->error_mask, value, sizeof s->error_mask);
    s->error_mask &= CAN_ERR_MASK;
    s->has_error_mask = 1;
    return s->attached ? send_error_mask(s) : 0;
  }
  /* The bus never echoes a member's own frames, so these only confirm it. */
  if (option == CAN_RAW_LOOPBACK || option == CAN_RAW_RECV_OWN_MSGS) return 0;
  return fail(ENOPROTOOPT);
}

int setsockopt(int fd, int level, int option, const void* value, socklen_t length) {
  resolve();
  if (level != SOL_CAN_RAW || !is_can_socket(fd)) return real_setsockopt(fd, level, option, value, length);
  pthread_mutex_lock(&g_lock);
  struct can_socket* s = find_socket(fd);
  int result = s == NULL ? fail(EBADF) : set_can_option(s, option, value, length);
  pthread_mutex_unlock(&g_lock);
  return result;
}

int close(int fd) {
  resolve();
  if (is_can_socket(fd)) {
    pthread_mutex_lock(&g_lock);
    struct can_socket* s = find_socket(fd);
    if (s != NULL) {
      s->fd = -1;
      __atomic_sub_fetch(&g_socket_count, 1, __ATOMIC_RELAXED);
    }
    pthread_mutex_unlock(&g_lock);
  }
  return real_close(fd);
}

/* Whether the interface of socket `fd` was taken down by this process. */
static int socket_link_down(int fd) {
  pthread_mutex_lock(&g_lock);
  struct can_socket* s = find_socket(fd);
  int i = s != NULL && s->attached ? s->ifindex - FIRST_IFINDEX : -1;
  int down = i >= 0 && i < g_ifname_count && g_link_down[i];
  pthread_mutex_unlock(&g_lock);
  return down;
}

/* A CAN socket takes whole classic frames, and an interface that is down or
 * a bus that went away reports the network down instead of raising SIGPIPE. */
ssize_t write(int fd, const void* data, size_t length) {
  resolve();
  if (!is_can_socket(fd)) return real_write(fd, data, length);
  if (length != sizeof(struct can_frame)) return fail(EINVAL);
  if (socket_link_down(fd)) return fail(ENETDOWN);
  ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
  if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) return fail(ENETDOWN);
  return sent;
}

ssize_t read(int fd, void* data, size_t length) {
  resolve();
  ssize_t got = real_read(fd, data, length);
  if (got == 0 && length > 0 && is_can_socket(fd)) return fail(ENETDOWN);
  return got;
}

/* Bit rates the stand-in's controller reaches: those of an SJA1000 at 8 MHz
 * within the kernel's tolerance of the bit-timing calculation. */
#define MIN_BITRATE 5000
#define MAX_BITRATE 1000000

/* libsocketcan reports a refused request as perror("RTNETLINK answers"). */
static int refuse(int error) {
  fprintf(stderr, "RTNETLINK answers: %s\n", strerror(error));
  return fail(error);
}

/* The interface slot of a served bus, or -1 after saying, as libsocketcan
 * does, that there is no such device. */
static int served_link(const char* name) {
  resolve();
  int slot = -1;
  if (strlen(name) < IFNAMSIZ && bus_is_served(name)) {
    pthread_mutex_lock(&g_lock);
    slot = interface_index(name) - FIRST_IFINDEX;
    pthread_mutex_unlock(&g_lock);
  }
  if (slot < 0) {
    fprintf(stderr, "Cannot find device \"%s\"\n", name);
    fail(ENODEV);
  }
  return slot;
}

static int set_link_down(const char* name, int down) {
  int slot = served_link(name);
  if (slot < 0) return -1;
  pthread_mutex_lock(&g_lock);
  g_link_down[slot] = down;
  pthread_mutex_unlock(&g_lock);
  return 0;
}

int can_do_stop(const char* name) { return set_link_down(name, 1); }
int can_do_start(const char* name) { return set_link_down(name, 0); }

/* The kernel changes bit timing and restart time only while the interface
 * is down. */
static int link_is_down(int slot) {
  pthread_mutex_lock(&g_lock);
  int down = g_link_down[slot];
  pthread_mutex_unlock(&g_lock);
  return down;
}

int can_set_bitrate(const char* name, __u32 bitrate) {
  int slot = served_link(name);
  if (slot < 0) return -1;
  if (!link_is_down(slot)) return refuse(EBUSY);
  if (bitrate < MIN_BITRATE || bitrate > MAX_BITRATE) return refuse(EDOM);
  return 0;
}

int can_set_restart_ms(const char* name, __u32 restart_ms) {
  (void)restart_ms;
  int slot = served_link(name);
  if (slot < 0) return -1;
  return link_is_down(slot) ? 0 : refuse(EBUSY);
}

#define STATE_WAIT_MS 1000

/* The controller's state and counters, as the bus reports them; 0, or -1
 * with ENODEV after saying so while no bus serves `name`. */
static int ask_controller(const char* name, int* state, struct can_berr_counter* counters) {
  if (served_link(name) < 0) return -1;
  int probe = real_socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (probe < 0) return -1;
  unsigned char reply[VCAN_STATE_SIZE];
  struct pollfd wait = {probe, POLLIN, 0};
  int result = -1;
  if (connect_to_bus(probe, name) == 0 && send_datagram(probe, VCAN_STATE_TAG, VCAN_TAG_SIZE) == 0 &&
      poll(&wait, 1, STATE_WAIT_MS) > 0 &&
      recv(probe, reply, sizeof reply, 0) == (ssize_t)sizeof reply &&
      memcmp(reply, VCAN_STATE_TAG, VCAN_TAG_SIZE) == 0) {
    int32_t got_state;
    uint16_t got_counters[2];
    memcpy(&got_state, reply + VCAN_TAG_SIZE, sizeof got_state);
    memcpy(got_counters, reply + VCAN_TAG_SIZE + sizeof got_state, sizeof got_counters);
    if (state != NULL) *state = got_state;
    if (counters != NULL) {
      counters->txerr = got_counters[0];
      counters->rxerr = got_counters[1];
    }
    result = 0;
  } else {
    errno = ENODEV; /* the bus went away while asked */
  }
  real_close(probe);
  return result;
}

int can_get_state(const char* name, int* state) {
  if (state == NULL) return fail(EINVAL);
  return ask_controller(name, state, NULL);
}

int can_get_berr_counter(const char* name, struct can_berr_counter* counters) {
  if (counters == NULL) return fail(EINVAL);
  return ask_controller(name, NULL, counters);
}
