// Reading one sensor entry of config.json (home or live page).
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// The entry's text member, or `fallback` when absent or not a text.
QString entry_text(const nlohmann::ordered_json& entry, const char* member,
                   const QString& fallback = QString());

// The entry's `show` as a number; 0 when absent or not a number.
double entry_show(const nlohmann::ordered_json& entry);
