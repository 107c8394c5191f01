// The 56 PID short keys, in catalogue order: the order of LIVE_PIDS in
// ecu_info.json, of live_page.sensors in config.json and of the panel's tables.
#pragma once

#include <array>
#include <string_view>

namespace pid_keys {

inline constexpr int COUNT = 56;

inline constexpr std::array<const char*, COUNT> KEYS = {
    "ENGLD",   "COLTMP",  "FULPRS",  "INTPRS", "ENGRPM",  "SPD",     "TMADV",   "INTTMP",
    "MSFLRT",  "THRTPS",  "FULRPRS", "FLLVL",  "THRPSB",  "CNTMDVOL", "AMBTMP", "O2S1",
    "O2S2",    "O2S3",    "O2S4",    "O2S5",   "O2S6",    "O2S7",    "O2S8",    "FRLDSL",
    "CMDEGR",  "EGRE",    "EVAPPRG", "WRMUPC", "DISCLR",  "CTB1S1",  "CTB2S1",  "CTB1S2",
    "CTB2S2",  "LMBRAT",  "RELTHR",  "THRPSB2", "THRPSC", "THRPSD",  "THRPSE",  "THRPSF",
    "CMDTHR",  "TMIL",    "TCLR",    "STFT1",  "LTFT1",   "STFT2",   "LTFT2",   "DISMIL",
    "EVPPRS",  "ABSLOD",  "OILTEMP", "INJTIM", "FULRAT",  "DDTORQ",  "ACTTORQ", "REFTORQ",
};

// Position of a key in catalogue order, or -1.
constexpr int index_of(std::string_view key) {
  for (int i = 0; i < COUNT; ++i)
    if (key == KEYS[i]) return i;
  return -1;
}

}  // namespace pid_keys
