// One live pass over the request list with up to six PIDs a request (the
// same pause after each request as one PID a request has).
//
// An ECU that refuses a shared request, gives an answer that cannot be split,
// or answers a PID alone that it left out of a shared answer is asked one PID
// a request (that PID, or every PID when it refused) for the next passes;
// every RETRY_PASSES passes it is tried with shared requests again, as the
// vehicle on the connector may have changed. A PID left out of a shared
// answer and silent alone too is one the ECU does not have: it stays in the
// shared requests, costing nothing, and shows "--".
#pragma once

#include <cstdint>

inline constexpr int LIVE_BATCH_RETRY_PASSES = 50;

// values[i] and answered[i] for supported_pids[i] (a PID listed twice is
// asked once).
void read_live_batched(int mode, float* values, bool* answered);
// Forgets what was learnt of the ECUs (tests; a new vehicle).
void reset_live_batching();
