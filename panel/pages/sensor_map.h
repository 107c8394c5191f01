// Home-page sensor names paired with the PID short keys, in catalogue order.
#pragma once

#include <QString>
#include <array>

#include "common/short_keys.h"

struct SensorMapRow {
  const char* name;
  const char* key;
};

inline constexpr std::array<const char*, pid_keys::COUNT> SENSOR_NAMES = {
    "Engine Load",        "Coolant Temp",       "Fuel Pressure",
    "Intake Pressure",    "Engine Rpm",         "Speed",
    "Timing Advance",     "Intake Temp",        "MassAir FlowRate",
    "Throttle Pos",       "FuelRail Press",     "FuelLevel",
    "Barometric Pressure", "CtrlModule Volt",    "Ambient Temp",
    "Oxygen Sensor1",     "Oxygen Sensor2",     "Oxygen Sensor3",
    "Oxygen Sensor4",     "Oxygen Sensor5",     "Oxygen Sensor6",
    "OxygenSensor7",      "Oxygen Sensor8",     "FuelRail PressureDiesel",
    "CommandedEgr",       "Egr Error",          "EvapPurge",
    "Warmups SinceClear", "Distance SinceClear", "Catalyst TempB1S1",
    "Catalyst TempB2S1",  "CatalystTempB1S2",   "Catalyst TempB2S2",
    "LambdaEquivRatio",   "Relative Throttle",  "AbsThrottle PosB",
    "AbsThrottle PosC",   "Accelerator Pedal Position D", "Accelerator Pedal Position E",
    "Accelerator Pedal Position F", "Commanded Throttle", "TimeWithMilOn",
    "TimeSinceCodesCleared", "StftBank1",       "LtftBank1",
    "StftBank2",          "LtftBank2",          "DistanceWithMil",
    "EvapPressure",       "AbsoluteLoad",       "EngineOilTemp",
    "FuelInjectTiming",   "EngineFuelRate",     "DriverDemandTorque",
    "ActualEngineTorque", "ReferenceEngineTorque",
};

// The i-th name pairs with the i-th short key.
inline constexpr std::array<SensorMapRow, pid_keys::COUNT> SENSOR_MAP = [] {
  std::array<SensorMapRow, pid_keys::COUNT> rows{};
  for (int i = 0; i < pid_keys::COUNT; ++i) rows[i] = {SENSOR_NAMES[i], pid_keys::KEYS[i]};
  return rows;
}();

// The short key paired with a name, or empty for a name not in the table.
QString sensor_short_key(const QString& name);

// The key under which a sensor's switch state is kept: its short key, or the
// name itself when the name is not in the table.
QString sensor_state_key(const QString& name);

// Names of the table are shown title-cased with underscores as spaces;
// any other name exactly as written.
QString sensor_display_name(const QString& name);

// Every letter that starts the text or follows a non-letter becomes upper
// case, every other letter lower case.
QString title_case(const QString& text);
