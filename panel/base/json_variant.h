// Parsed JSON as the Qt values the panel passes around.
#pragma once

#include <QVariant>
#include <nlohmann/json.hpp>
#include <optional>

// object -> QVariantMap, array -> QVariantList, string -> QString,
// integer -> qlonglong (qulonglong above its range), other number -> double,
// boolean -> bool, null -> a QVariant holding std::nullptr_t.
QVariant json_to_variant(const nlohmann::json& value);

// The member `key` of `map` when it holds a number equal to an integer
// (1 and 1.0 both give 1); nothing for absent members, texts and booleans.
std::optional<qint64> integer_member(const QVariantMap& map, const QString& key);
