// Reading members of a parsed config.json the way the settings tables need.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The member `key` of `object`, or nothing when `object` is not an object or
// lacks it.
const nlohmann::ordered_json* member_of(const nlohmann::ordered_json& object, const char* key);

// A number equal to an integer (170 and 170.0), else nothing.
std::optional<long long> whole_number(const nlohmann::ordered_json* value);

// A text member as QString, else nothing.
std::optional<QString> text_value(const nlohmann::ordered_json* value);

// The array `key` of `object`, or an empty array.
nlohmann::ordered_json array_member(const nlohmann::ordered_json& object, const char* key);

// The sensors of the engine-type object named by can_port.Engine_type, or an
// empty array.
nlohmann::ordered_json engine_type_sensors(const nlohmann::ordered_json& config,
                                           const std::string& engine_type);
// can_port.Engine_type, or an empty text.
std::string configured_engine_type(const nlohmann::ordered_json& config);
