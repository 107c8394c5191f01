#include "agent/obd/pid_catalogue.h"

#include "common/short_keys.h"

const int num_pids = pid_keys::COUNT;
const pid_info pids[pid_keys::COUNT] = {};
const char* const short_keys[pid_keys::COUNT] = {};

float calculate_physical_value(int, const uint8_t*, size_t) { return 0.0f; }
int get_pid_from_name(const char*) { return 0; }
