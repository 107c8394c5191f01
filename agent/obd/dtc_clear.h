// Clearing the trouble codes (service 04) of every listed ECU, asking a busy
// ECU again.
#pragma once

// 1 when every listed ECU of the mode confirmed the clearing (with none
// listed: the first ECU to answer), 0 otherwise.
int handle_clear_dtc_command(int mode);
