// Which live sensors the identified ECU answers, as the agent wrote them to
// ecu_info.json (LIVE_PIDS, 1 for a supported PID).
#pragma once

#include <QSet>
#include <QString>
#include <optional>

// The short keys whose LIVE_PIDS value is 1, when the file describes an
// identified ECU (its PROTO names a protocol); any other key is not supported. Nothing when the file is
// missing or unreadable, or holds only the agent's placeholders: then
// nothing is known of the vehicle.
std::optional<QSet<QString>> supported_live_keys(const QString& ecu_info_path);
