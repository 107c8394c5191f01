/*
 * Looks up members of a parsed config without throwing on a missing or wrongly typed one: absence
 * travels as a null pointer, an empty optional, an empty text or an empty array. The value readers
 * accept the null pointer that member_of returns, so the calls can be chained without a check in
 * between.
 */
#include "panel/pages/config_values.h"

#include <cmath>
#include <limits>

#include "common/config_keys.h"

// The pointer refers into `object`, so it is good only while that document lives and its members
// are not added or removed.
const nlohmann::ordered_json* member_of(const nlohmann::ordered_json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<long long> whole_number(const nlohmann::ordered_json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer()) {
    // is_number_integer() is also true for unsigned values, and those above the long long range
    // would turn negative in the conversion.
    if (value->is_number_unsigned() &&
        value->get<unsigned long long>() >
            static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return std::nullopt;
    return value->get<long long>();
  }
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // Below 9.0e15 a double still holds whole numbers exactly and the cast cannot overflow; 170.0
    // gives 170, 170.5 nothing.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
      return static_cast<long long>(number);
  }
  return std::nullopt;
}

std::optional<QString> text_value(const nlohmann::ordered_json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

nlohmann::ordered_json array_member(const nlohmann::ordered_json& object, const char* key) {
  const nlohmann::ordered_json* found = member_of(object, key);
  // Returns a copy, so the caller may keep or change it without touching the config.
  if (found && found->is_array()) return *found;
  return nlohmann::ordered_json::array();
}

std::string configured_engine_type(const nlohmann::ordered_json& config) {
  const nlohmann::ordered_json* can_port = member_of(config, config_keys::CAN_PORT);
  const nlohmann::ordered_json* engine = can_port ? member_of(*can_port, config_keys::ENGINE_TYPE)
                                                  : nullptr;
  return engine && engine->is_string() ? engine->get<std::string>() : std::string();
}

nlohmann::ordered_json engine_type_sensors(const nlohmann::ordered_json& config,
                                           const std::string& engine_type) {
  if (engine_type.empty()) return nlohmann::ordered_json::array();
  const nlohmann::ordered_json* engine_object = member_of(config, engine_type.c_str());
  if (!engine_object) return nlohmann::ordered_json::array();
  return array_member(*engine_object, config_keys::SENSORS);
}
