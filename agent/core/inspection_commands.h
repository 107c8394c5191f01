// The readiness and freeze-frame commands of family 1: executed on the OBD
// communication thread, answered with one reply each, then idle.
#pragma once

// 1 when the reply (or "COMER" without a known ECU) went out, 0 on failure
// ("NORES" published; the dispatch retries).
int read_readiness();
int read_freeze_frames();
