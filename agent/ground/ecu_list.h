// The ECUs of the vehicle: every ECU that answered detection, with its
// addressing mode and response identifier. The primary ECU, the one with the
// lowest response identifier (normally the engine ECU, 0x7E8), serves live
// data, the vehicle information and the PID probe; DTC read and clear ask
// them all.
#pragma once

#include <cstdint>

#include "agent/bus/isotp_exchange.h"
#include "agent/core/obd_thread.h"

// Replaces the list with the ECUs that answered (sorted by response
// identifier) on the mode; an empty detection leaves the list as it was.
void record_detected_ecus(const ecu_answer* answers, int count, int mode);
// The primary's response identifier when it uses this mode, else ANY_ECU.
uint32_t primary_response_id(int mode);
// The response identifiers of the listed ECUs of the mode; their number.
int listed_response_ids(int mode, uint32_t* ids, int max_ids);
