// Agent status packets: {"TYP":1,"CMD":c,"ERROR":e,"DATA":{"msg":"WORD"}}.
#pragma once

#include <cstddef>

inline constexpr size_t STATUS_PKT_SIZE = 504;

// Writes the compact packet text into buffer (STATUS_PKT_SIZE bytes); 1 on
// success, 0 with the buffer unchanged on failure.
int create_pkt_without_data(char* buffer, int typ, int cmd, int error, const char* msg);
// The same packet with "CAUSE" after "msg" ({"msg":"NOECU","CAUSE":"no_ack"});
// without the member when cause is null.
int create_pkt_with_cause(char* buffer, int typ, int cmd, int error, const char* msg,
                          const char* cause);
