#include "agent/relays/relay_states.h"

int g_arr_do_states[RELAY_COUNT];
