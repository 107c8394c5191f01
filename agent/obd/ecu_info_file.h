// ecu_info.json: what the agent learned about the ECU (identification,
// protocol, bit rate, which catalogue PIDs it answers), shared with the panel.
#pragma once

#include <cstddef>

inline constexpr int PID_AVAILABILITY_SIZE = 87;  // entries past the catalogue stay 0

// Flag i belongs to catalogue entry i: 1 when that PID counts as available.
extern int g_pid_availability[PID_AVAILABILITY_SIZE];

// Replaces the file with the current records, protocol, bit rate and flags;
// 0 only when the JSON objects cannot be created.
int save_ecu_info_json();
// Marks the first five catalogue PIDs available, the protocol unknown, and
// saves; 0 when saving failed.
int reset_supported_pid();
// 1 when VIN, calibration ID and CVN of the last identification equal the
// saved ones (none empty or "N/A"), else 0.
int compare_vehicle_info_with_saved();

// Keeps what the last full scan found (identification, flags), so that the
// same ECU met again after a loss is described as the scan found it.
void keep_scan_of_ecu();
// For an ECU the saved file describes: the kept flags of its last scan (when
// its identification is the kept one), its protocol and the bit rate go back
// into the file, replacing what a reset left there. 0 when saving failed.
int recall_known_ecu(int mode);

// The file's place; production keeps the default under /opt/quarn/configs.
// Tests point it at a scratch folder. 0 when the path does not fit.
int set_ecu_info_path(const char* path);
const char* ecu_info_path();
