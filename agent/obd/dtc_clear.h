// Clearing the trouble codes (service 04), asking a busy ECU again.
#pragma once

// 1 when the ECU confirmed the clearing, 0 otherwise.
int handle_clear_dtc_command(int mode);
