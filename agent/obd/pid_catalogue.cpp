#include "agent/obd/pid_catalogue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/short_keys.h"

const int num_pids = pid_keys::COUNT;

namespace {

constexpr float PCT = 100.0f / 255.0f;       // percent of full scale
constexpr float TRIM_PCT = 100.0f / 128.0f;  // fuel trims and EGR error, 128 = 0 %
constexpr float TRIM_MAX = 99.21875f;         // raw FF: 127 * 100 / 128
constexpr bool U = false;                    // unsigned raw value
constexpr bool S = true;                     // two's complement raw value

}  // namespace

// Row i belongs to short key i of common/short_keys.h (the key is in each comment).
const pid_info pids[pid_keys::COUNT] = {
    {0x04, "engine_load", 8, PCT, 0, 0, 100, "%", U},                              // ENGLD
    {0x05, "coolant_temp", 8, 1, -40, -40, 215, "degC", U},                        // COLTMP
    {0x0A, "fuel_pressure", 8, 3, 0, 0, 765, "kPa", U},                            // FULPRS
    {0x0B, "intake_pressure", 8, 1, 0, 0, 255, "kPa", U},                          // INTPRS
    {0x0C, "engine_rpm", 16, 0.25f, 0, 0, 16383.75f, "rpm", U},                    // ENGRPM
    {0x0D, "speed", 8, 1, 0, 0, 255, "km/h", U},                                   // SPD
    {0x0E, "timing_advance", 8, 0.5f, -64, -64, 63.5f, "deg", U},                  // TMADV
    {0x0F, "intake_temp", 8, 1, -40, -40, 215, "degC", U},                         // INTTMP
    {0x10, "mass_air_flow_rate", 16, 0.01f, 0, 0, 655.35f, "g/s", U},              // MSFLRT
    {0x11, "throttle_pos", 8, PCT, 0, 0, 100, "%", U},                             // THRTPS
    {0x22, "fuel_rail_press", 16, 0.079f, 0, 0, 5177.265f, "kPa", U},              // FULRPRS
    {0x2F, "fuel_level", 8, PCT, 0, 0, 100, "%", U},                               // FLLVL
    // Barometric pressure under its old short key: stored files name it THRPSB.
    {0x33, "barometric_pressure", 8, 1, 0, 0, 255, "kPa", U},                      // THRPSB
    {0x42, "ctrl_module_volt", 16, 0.001f, 0, 0, 65.535f, "V", U},                 // CNTMDVOL
    {0x46, "ambient_temp", 8, 1, -40, -40, 215, "degC", U},                        // AMBTMP
    {0x14, "oxygen_sensor1", 8, 0.005f, 0, 0, 1.275f, "V", U},                     // O2S1
    {0x15, "oxygen_sensor2", 8, 0.005f, 0, 0, 1.275f, "V", U},                     // O2S2
    {0x16, "oxygen_sensor3", 8, 0.005f, 0, 0, 1.275f, "V", U},                     // O2S3
    {0x17, "oxygen_sensor4", 8, 0.005f, 0, 0, 1.275f, "V", U},                     // O2S4
    {0x18, "oxygen_sensor5", 8, 0.005f, 0, 0, 1.275f, "V", U},                     // O2S5
    {0x19, "oxygen_sensor6", 8, 0.005f, 0, 0, 1.275f, "V", U},                     // O2S6
    {0x1A, "oxygen_sensor7", 8, 0.005f, 0, 0, 1.275f, "V", U},                     // O2S7
    {0x1B, "oxygen_sensor8", 8, 0.005f, 0, 0, 1.275f, "V", U},                     // O2S8
    {0x23, "fuel_rail_pressure_diesel", 16, 10, 0, 0, 655350, "kPa", U},           // FRLDSL
    {0x2C, "commanded_egr", 8, PCT, 0, 0, 100, "%", U},                            // CMDEGR
    {0x2D, "egr_error", 8, TRIM_PCT, -100, -100, TRIM_MAX, "%", U},                   // EGRE
    {0x2E, "evap_purge", 8, PCT, 0, 0, 100, "%", U},                               // EVAPPRG
    {0x30, "warmups_since_clear", 8, 1, 0, 0, 255, "count", U},                    // WRMUPC
    {0x31, "distance_since_clear", 16, 1, 0, 0, 65535, "km", U},                   // DISCLR
    {0x3C, "catalyst_temp_b1s1", 16, 0.1f, -40, -40, 6513.5f, "degC", U},          // CTB1S1
    {0x3D, "catalyst_temp_b2s1", 16, 0.1f, -40, -40, 6513.5f, "degC", U},          // CTB2S1
    {0x3E, "catalyst_temp_b1s2", 16, 0.1f, -40, -40, 6513.5f, "degC", U},          // CTB1S2
    {0x3F, "catalyst_temp_b2s2", 16, 0.1f, -40, -40, 6513.5f, "degC", U},          // CTB2S2
    {0x44, "lambda_equiv_ratio", 16, 2.0f / 65536.0f, 0, 0, 65535.0f / 32768.0f, "ratio", U}, // LMBRAT
    {0x45, "relative_throttle", 8, PCT, 0, 0, 100, "%", U},                        // RELTHR
    {0x47, "abs_throttle_pos_b", 8, PCT, 0, 0, 100, "%", U},                       // THRPSB2
    {0x48, "abs_throttle_pos_c", 8, PCT, 0, 0, 100, "%", U},                       // THRPSC
    {0x49, "accel_pedal_pos_d", 8, PCT, 0, 0, 100, "%", U},                        // THRPSD
    {0x4A, "accel_pedal_pos_e", 8, PCT, 0, 0, 100, "%", U},                        // THRPSE
    {0x4B, "accel_pedal_pos_f", 8, PCT, 0, 0, 100, "%", U},                        // THRPSF
    {0x4C, "commanded_throttle", 8, PCT, 0, 0, 100, "%", U},                       // CMDTHR
    {0x4D, "time_with_mil_on", 16, 1, 0, 0, 65535, "min", U},                      // TMIL
    {0x4E, "time_since_codes_cleared", 16, 1, 0, 0, 65535, "min", U},              // TCLR
    {0x06, "stft_bank1", 8, TRIM_PCT, -100, -100, TRIM_MAX, "%", U},                  // STFT1
    {0x07, "ltft_bank1", 8, TRIM_PCT, -100, -100, TRIM_MAX, "%", U},                  // LTFT1
    {0x08, "stft_bank2", 8, TRIM_PCT, -100, -100, TRIM_MAX, "%", U},                  // STFT2
    {0x09, "ltft_bank2", 8, TRIM_PCT, -100, -100, TRIM_MAX, "%", U},                  // LTFT2
    {0x21, "distance_with_mil", 16, 1, 0, 0, 65535, "km", U},                      // DISMIL
    // SAE J1979: A*256+B is a signed count of quarter pascals.
    {0x32, "evap_pressure", 16, 0.25f, 0, -8192, 8191.75f, "Pa", S},               // EVPPRS
    {0x43, "absolute_load", 16, PCT, 0, 0, 25700, "%", U},                         // ABSLOD
    {0x5C, "engine_oil_temp", 8, 1, -40, -40, 215, "degC", U},                     // OILTEMP
    {0x5D, "fuel_inject_timing", 16, 1.0f / 128.0f, -210, -210, 301.9921875f, "deg", U}, // INJTIM
    {0x5E, "engine_fuel_rate", 16, 0.05f, 0, 0, 3276.75f, "L/h", U},               // FULRAT
    {0x61, "driver_demand_torque", 8, 1, -125, -125, 130, "%", U},                 // DDTORQ
    {0x62, "actual_engine_torque", 8, 1, -125, -125, 130, "%", U},                 // ACTTORQ
    {0x63, "reference_engine_torque", 16, 1, 0, 0, 65535, "Nm", U},                // REFTORQ
};

namespace {
constexpr auto& K = pid_keys::KEYS;
}  // namespace

const char* const short_keys[pid_keys::COUNT] = {
    K[0],  K[1],  K[2],  K[3],  K[4],  K[5],  K[6],  K[7],  K[8],  K[9],  K[10], K[11],
    K[12], K[13], K[14], K[15], K[16], K[17], K[18], K[19], K[20], K[21], K[22], K[23],
    K[24], K[25], K[26], K[27], K[28], K[29], K[30], K[31], K[32], K[33], K[34], K[35],
    K[36], K[37], K[38], K[39], K[40], K[41], K[42], K[43], K[44], K[45], K[46], K[47],
    K[48], K[49], K[50], K[51], K[52], K[53], K[54], K[55],
};

namespace {

const pid_info* find_pid(uint8_t pid_number) {
  for (int i = 0; i < num_pids; ++i)
    if (pids[i].pid_number == pid_number) return &pids[i];
  return nullptr;
}

// Raw value of the data bytes A (index 3) and B (index 4); 0 when the reply is too short.
int read_raw_value(const pid_info& info, const uint8_t* response, size_t response_len,
                   float* raw) {
  if (info.data_bits == 8 && response_len >= 4) {
    *raw = static_cast<float>(response[3]);
    return 1;
  }
  if (info.data_bits == 16 && response_len >= 5) {
    uint16_t word = static_cast<uint16_t>((response[3] << 8) | response[4]);
    *raw = info.raw_is_signed ? static_cast<float>(static_cast<int16_t>(word))
                              : static_cast<float>(word);
    return 1;
  }
  return 0;
}

}  // namespace

float calculate_physical_value(int pid, const uint8_t* response, size_t response_len) {
  if (response == nullptr || response_len <= 3) return 0.0f;
  const pid_info* info = find_pid(static_cast<uint8_t>(pid & 0xFF));
  if (info == nullptr) return 0.0f;
  float raw = 0.0f;
  if (read_raw_value(*info, response, response_len, &raw) == 0) return 0.0f;
  // In double, rounded once to float: the float nearest the formula's value.
  double value = static_cast<double>(raw) * static_cast<double>(info->scale) +
                 static_cast<double>(info->offset);
  if (value < info->min_value) value = info->min_value;
  if (value > info->max_value) value = info->max_value;
  return static_cast<float>(value);
}

namespace {

constexpr long long HUNDREDTHS_LIMIT = 1000000000000LL;  // beyond any catalogue value

// Hundredths of the shortest decimal that reads back as the float, halves
// away from zero; false for a value no catalogue formula gives.
bool hundredths_of(float value, long long* hundredths) {
  if (!std::isfinite(value)) return false;
  char digits[64];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits - 1, value, std::chars_format::fixed);
  if (error != std::errc()) return false;
  *end = '\0';
  const char* p = digits;
  bool negative = *p == '-';
  if (negative) ++p;
  long long whole = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    whole = whole * 10 + (*p - '0');
    if (whole > HUNDREDTHS_LIMIT) return false;
  }
  int fraction[3] = {0, 0, 0};
  if (*p == '.') {
    ++p;
    for (int i = 0; i < 3 && *p >= '0' && *p <= '9'; ++i, ++p) fraction[i] = *p - '0';
  }
  long long result = whole * 100 + fraction[0] * 10 + fraction[1] + (fraction[2] >= 5 ? 1 : 0);
  *hundredths = negative ? -result : result;
  return true;
}

}  // namespace

double rounded_physical_value(float value) {
  long long hundredths = 0;
  if (!hundredths_of(value, &hundredths)) return static_cast<double>(value);
  return static_cast<double>(hundredths) / 100.0;
}

bool format_physical_value(float value, char* out, size_t out_size) {
  long long hundredths = 0;
  int written = 0;
  if (!hundredths_of(value, &hundredths)) {
    written = snprintf(out, out_size, "%.2f", static_cast<double>(value));
  } else {
    long long magnitude = hundredths < 0 ? -hundredths : hundredths;
    written = snprintf(out, out_size, "%s%lld.%02lld", hundredths < 0 ? "-" : "", magnitude / 100,
                       magnitude % 100);
  }
  return written >= 0 && static_cast<size_t>(written) < out_size;
}

int get_pid_from_name(const char* name) {
  if (name == nullptr) return 0;
  for (int i = 0; i < num_pids; ++i)
    if (strcmp(name, short_keys[i]) == 0) return pids[i].pid_number;
  return 0;
}
