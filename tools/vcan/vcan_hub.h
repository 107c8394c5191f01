// The stand-in CAN bus of one interface name: routes frames between members
// by their filters and error masks, never back to the sender.
#pragma once

struct vcan_hub;

// A fault of the bus, as a wrong bit rate, wiring or termination makes it:
// no frame is carried, and each sender's controller reports it.
enum class vcan_fault {
  none,
  error_passive,  // the sender hears its controller turn error-passive, once
  bus_off,        // the sender receives a bus-off error frame for every frame
};

// Listens on the interface's bus address; nullptr with errno set when the
// name is not valid or another bus already serves it (EADDRINUSE).
vcan_hub* vcan_hub_open(const char* ifname, vcan_fault fault = vcan_fault::none);
// Serves members until `stop_fd` becomes readable; 1, or 0 on a failed wait.
int vcan_hub_serve(vcan_hub* hub, int stop_fd);
// Detaches every member and frees the bus.
void vcan_hub_close(vcan_hub* hub);
