// The 56 service-01 PIDs the agent knows, their short keys and conversions.
#pragma once

#include <cstddef>
#include <cstdint>

struct pid_info {
  uint8_t pid_number;
  const char* quantity;
  uint8_t data_bits;  // 8: byte A; 16: A * 256 + B
  float scale;
  float offset;
  float min_value;
  float max_value;
  const char* unit_text;
  bool raw_is_signed;  // 16-bit raw value read as two's complement (evap pressure)
};

extern const int num_pids;
extern const pid_info pids[];
extern const char* const short_keys[];

// Physical value of an exchange reply (length byte, 0x41, PID, A, B...).
float calculate_physical_value(int pid, const uint8_t* response, size_t response_len);
// A physical value to two decimals, halves away from zero, as the decimal
// the float stands for (1.275f is 1.275, shown 1.28): the figure the panel shows.
double rounded_physical_value(float value);
// The same written "%.2f"-style into out ("1.28", "-100.00"); false when it does not fit.
bool format_physical_value(float value, char* out, size_t out_size);
// PID of the short key (exact, case-sensitive), 0 when none matches.
int get_pid_from_name(const char* name);
