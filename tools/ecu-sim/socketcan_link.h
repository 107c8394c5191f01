// The vehicle on a real SocketCAN interface (can1 of the kernel tier, say)
// instead of the stand-in bus: the same 16-byte frames read and written.
#pragma once

// A raw CAN socket bound to ifname, or -1 with errno set (interface missing).
int socketcan_attach(const char* ifname);
