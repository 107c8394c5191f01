#include "agent/bus/can_interface.h"

can_cfg_entry can_cfg[2] = {
    {-1, 0x7DF, 0x7E8, 0x7F8},
    {-1, 0x18DB33F1, 0x18DAF110, 0x1FFFFFFF},
};

int can_setup(const char*, long long) { return 1; }
int init_can_socket() { return 0; }
