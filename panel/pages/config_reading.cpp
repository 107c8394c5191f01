#include "panel/pages/config_reading.h"

#include <QFile>
#include <stdexcept>

#include "common/config_keys.h"

nlohmann::ordered_json read_json_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        QStringLiteral("cannot open %1: %2").arg(path, file.errorString()).toStdString());
  const QByteArray text = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw std::runtime_error(
        QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
  return nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size());
}

QString engine_type_of(const nlohmann::ordered_json& config) {
  if (!config.is_object()) throw std::runtime_error("config.json is not an object");
  const auto can_port = config.find(config_keys::CAN_PORT);
  if (can_port == config.end()) return {};
  if (!can_port->is_object()) throw std::runtime_error("can_port is not an object");
  const auto engine_type = can_port->find(config_keys::ENGINE_TYPE);
  if (engine_type == can_port->end()) return {};
  if (!engine_type->is_string()) throw std::runtime_error("Engine_type is not a text");
  return QString::fromStdString(engine_type->get<std::string>());
}
