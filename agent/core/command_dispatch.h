// Execution of family-1 commands on the OBD communication thread.
#pragma once

// 1 when the command was executed or needs no action, 0 when it failed.
int handle_received_cmd(int cmd);
