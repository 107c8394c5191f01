// Whether the CAN sockets can still carry frames, and why not.
#pragma once

// Null while the interface exists, is up and both sockets are bound to it;
// otherwise a short reason: the interface is missing, was re-created (a new
// index), is down, a socket lost its binding (the interface was deleted) or
// its bus hung up. Cheap enough for every pass of the OBD thread.
const char* can_link_fault(const char* ifname);
