/* The CAN stand-in's wire contract, shared by the bus, the preloaded library
 * and every bus member. C and C++ include it alike.
 *
 * - The bus of interface NAME listens on an abstract-namespace Unix
 *   SOCK_SEQPACKET socket named "vcan/NAME" (no terminating NUL in the name).
 * - A 16-byte datagram is one classic CAN frame (struct can_frame, host order).
 * - "FLTR" + n pairs (u32 id, u32 mask): the sender's receive filters
 *   (n = 0 receives nothing; a member that never sent one receives everything).
 * - "ERRM" + u32: the sender's error mask.
 * - "NODE" + u32: the controller (node) the sender belongs to; members of one
 *   node never acknowledge each other's frames (a member that never sent one
 *   is a node of its own).
 * - "STAT" from a member: the bus answers "STAT" + i32 CAN_STATE_* + u16
 *   transmit + u16 receive error counter (12 bytes), as the controller of the
 *   bus's last sender would report them.
 * - Every frame goes to every other member that accepts it, never back. A
 *   frame no other node acknowledges is not carried; its sender receives a
 *   CAN_ERR_ACK error frame. */
#ifndef VCAN_WIRE_H
#define VCAN_WIRE_H

#include <linux/can.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>

#define VCAN_ADDRESS_PREFIX "vcan/"
#define VCAN_NAME_MAX 15          /* an interface name, as IFNAMSIZ allows */
#define VCAN_FILTER_TAG "FLTR"
#define VCAN_ERROR_MASK_TAG "ERRM"
#define VCAN_NODE_TAG "NODE"
#define VCAN_STATE_TAG "STAT"
#define VCAN_STATE_SIZE (VCAN_TAG_SIZE + 8)
#define VCAN_TAG_SIZE 4
#define VCAN_FILTER_MAX 512       /* filters per member, as CAN_RAW_FILTER_MAX */
#define VCAN_DATAGRAM_MAX (VCAN_TAG_SIZE + 8 * VCAN_FILTER_MAX)

/* Fills the bus address of interface `name`; its length, or 0 for a name
 * that is empty, too long or holds a '/'. */
static inline socklen_t vcan_bus_address(const char* name, struct sockaddr_un* address) {
  size_t length = strnlen(name, VCAN_NAME_MAX + 1);
  if (length == 0 || length > VCAN_NAME_MAX || memchr(name, '/', length) != NULL) return 0;
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  /* sun_path[0] stays NUL: the abstract namespace, one per network namespace. */
  memcpy(address->sun_path + 1, VCAN_ADDRESS_PREFIX, sizeof VCAN_ADDRESS_PREFIX - 1);
  memcpy(address->sun_path + sizeof VCAN_ADDRESS_PREFIX, name, length);
  return (socklen_t)(offsetof(struct sockaddr_un, sun_path) + sizeof VCAN_ADDRESS_PREFIX + length);
}

#endif
