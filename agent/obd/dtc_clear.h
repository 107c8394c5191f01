// Clearing the trouble codes (service 04) of every listed ECU, asking a busy
// ECU again.
#pragma once

#include <cstddef>

// 1 when every listed ECU of the mode confirmed the clearing (with none
// listed: the first ECU to answer), 0 otherwise.
int handle_clear_dtc_command(int mode);

// The negative response code with which an ECU refused the last clear
// (0x21 when it stayed busy past the repeats); 0 when the last clear did
// not end in a refusal (confirmed, silent, or an unexpected answer).
int last_clear_refusal();
// The status packet of a failed clear, compact, into out:
// {"TYP":1,"CMD":4,"ERROR":1,"DATA":{"msg":"NORES"}}, with "NRC" in DATA
// after "msg" when an ECU refused; false when it does not fit.
bool clear_failure_reply(char* out, size_t out_size);
