#include "panel/pages/sensor_support.h"

#include <exception>

#include "common/ecu_info_keys.h"
#include "panel/pages/config_reading.h"

std::optional<QSet<QString>> supported_live_keys(const QString& ecu_info_path) {
  nlohmann::ordered_json info;
  try {
    info = read_json_file(ecu_info_path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!info.is_object()) return std::nullopt;
  const auto ecu = info.find(ecu_info_keys::ECU_INFO);
  if (ecu == info.end() || !ecu->is_object()) return std::nullopt;
  const auto proto = ecu->find(ecu_info_keys::PROTO);
  if (proto == ecu->end() || !proto->is_string()) return std::nullopt;
  const std::string protocol = proto->get<std::string>();
  if (protocol.empty() || protocol == ecu_info_keys::PROTO_UNKNOWN ||
      protocol == ecu_info_keys::NOT_AVAILABLE)
    return std::nullopt;
  const auto pids = info.find(ecu_info_keys::LIVE_PIDS);
  if (pids == info.end() || !pids->is_object()) return std::nullopt;
  QSet<QString> supported;
  for (const auto& [key, value] : pids->items())
    if (value.is_number_integer() && value.get<long long>() == 1)
      supported.insert(QString::fromStdString(key));
  return supported;
}
