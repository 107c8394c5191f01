// Home-page sensor names that were renamed: PID 0x33 is the barometric
// pressure, not a throttle position, and PIDs 0x49 to 0x4B are accelerator
// pedal positions. Saved engine-type lists in config.json still carry the
// old names; they are replaced when the list is loaded, and saved back.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

struct SensorRename {
  const char* old_name;
  const char* new_name;
};

inline constexpr SensorRename SENSOR_RENAMES[] = {
    {"Throttle PosB", "Barometric Pressure"},
    {"AbsThrottle PosD", "Accelerator Pedal Position D"},
    {"AbsThrottle PosE", "Accelerator Pedal Position E"},
    {"AbsThrottle PosF", "Accelerator Pedal Position F"},
};

// Replaces the old names in the `sensors` list of every engine type of the
// document (live_page lists short keys, not names, and is left alone);
// the number of entries renamed.
int rename_old_sensor_names(nlohmann::ordered_json& config);
// The same on the file, which is written back (4-space layout) only when an
// entry was renamed: the number renamed, or -1 when it could not be read
// (nothing to migrate) or written (after a log line).
int migrate_sensor_names_file(const std::string& config_path);
