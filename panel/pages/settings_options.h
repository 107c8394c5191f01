// What the settings tables offer and how their rows map to config.json.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <utility>

#include "common/config_keys.h"
#include "common/paths.h"

inline const QString CONFIG_PATH = QString::fromLatin1(paths::CONFIG_JSON);
inline const QStringList PADDING_OPTIONS = {"0x00", "0xAA", "0x55", "0xFF"};
inline const QStringList BAUDRATE_OPTIONS = {"125000", "250000", "500000", "1000000"};
inline const QStringList CAN_TYPE = {"CAN", "CANFD"};
inline const QStringList ENGINE_TYPE = {config_keys::ENGINE_MAHINDRA, config_keys::ENGINE_MARUTI,
                                        config_keys::ENGINE_JEEP};

// show_dtc member and its row label, in row order.
inline constexpr std::array<std::pair<const char*, const char*>, 3> DTC_MAPPING = {{
    {config_keys::STRDTC, "Stored DTC"},
    {config_keys::PNDDTC, "Pending DTC"},
    {config_keys::PRMDTC, "Permanent DTC"},
}};

// Rows of tblCan.
enum CanRow { kPaddingRow = 0, kBaudRateRow = 1, kCanTypeRow = 2, kEngineTypeRow = 3 };
// Columns shared by the tables: number, name, and the value or choice.
enum SettingsColumn { kNumberColumn = 0, kNameColumn = 1, kValueColumn = 2 };
// tblLive: status text, then the switch.
enum LiveColumn { kLiveStatusColumn = 2, kLiveSwitchColumn = 3 };
// tblHome: relay output name, then the check box.
enum HomeColumn { kHomeOutputColumn = 2, kHomeShowColumn = 3 };

inline const QString kAvailableText = QStringLiteral("Available");
inline const QString kNotAvailableText = QStringLiteral("NA");
