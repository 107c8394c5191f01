/*
 * Gives the pages a reader that throws where the base one returns an empty optional, and picks the
 * engine type out of the result. Both share the capped file reader and the config mending.
 */
#include "panel/pages/config_reading.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "common/config_keys.h"
#include "panel/base/json_file.h"

nlohmann::ordered_json read_json_file(const QString& path) {
  std::string reason;
  const std::optional<std::string> text = read_file_text(path.toStdString(), &reason);
  if (!text) throw std::runtime_error("cannot open " + path.toStdString() + ": " + reason);
  auto document = nlohmann::ordered_json::parse(*text);
  mend_if_config(path.toStdString(), *text, document);
  return document;
}

QString engine_type_of(const nlohmann::ordered_json& config) {
  if (!config.is_object()) throw std::runtime_error("config.json is not an object");
  const auto can_port = config.find(config_keys::CAN_PORT);
  // Absence gives an empty text, while a wrong shape throws. A config.json read through
  // read_json_file has had these shapes mended already, so the throws concern documents obtained
  // another way.
  if (can_port == config.end()) return {};
  if (!can_port->is_object()) throw std::runtime_error("can_port is not an object");
  const auto engine_type = can_port->find(config_keys::ENGINE_TYPE);
  if (engine_type == can_port->end()) return {};
  if (!engine_type->is_string()) throw std::runtime_error("Engine_type is not a text");
  return QString::fromStdString(engine_type->get<std::string>());
}
