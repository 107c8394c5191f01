// A member of a stand-in CAN bus that speaks the wire contract directly
// (the ECU simulator, tests that play a peer).
#pragma once

#include <linux/can.h>

#include <cstddef>
#include <cstdint>

// A descriptor attached to the bus of `ifname`, or -1 with errno set.
int vcan_attach(const char* ifname);
// 1 when the whole frame went out, 0 otherwise (errno set).
int vcan_send_frame(int fd, const can_frame& frame);
// Replaces the member's receive filters; count 0 receives nothing. 1 or 0.
int vcan_set_filters(int fd, const can_filter* filters, size_t count);
// Sets which error classes reach the member. 1 or 0.
int vcan_set_error_mask(int fd, uint32_t mask);
