#include "panel/pages/sensor_entry.h"

#include "common/config_keys.h"

QString entry_text(const nlohmann::ordered_json& entry, const char* member,
                   const QString& fallback) {
  if (!entry.is_object()) return fallback;
  const auto value = entry.find(member);
  if (value == entry.end() || !value->is_string()) return fallback;
  return QString::fromStdString(value->get<std::string>());
}

double entry_show(const nlohmann::ordered_json& entry) {
  if (!entry.is_object()) return 0;
  const auto show = entry.find(config_keys::SHOW);
  if (show == entry.end() || !show->is_number()) return 0;
  return show->get<double>();
}
