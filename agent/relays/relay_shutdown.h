// Relays off before the agent exits. The kernel releases the lines with the
// process and the chip then lets them fall to their pull, which on an
// active-low relay board switches relays on: the last levels the agent drives
// are therefore every relay's off level.
#pragma once

// Called by the thread that takes the stop signal: asks the relay thread to
// drive every line to its off level and waits up to wait_ms for it. 1 when it
// is done (also when no line was ever requested), 0 when the wait ran out.
int gpio_all_off_for_exit(int wait_ms);

// Relay thread: 1 once a stop was asked for; from then on no packet is
// applied any more.
int relay_stop_requested();
// Relay thread: turns every relay off and drives the lines; returns 1 (wait).
int relay_stop_pass();
