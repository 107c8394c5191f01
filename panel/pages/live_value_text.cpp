#include "panel/pages/live_value_text.h"

#include <cmath>
#include <nlohmann/json.hpp>

static QString shortest_double_text(double value) {
  if (!std::isfinite(value)) return QStringLiteral("--");
  // The JSON writer prints the shortest round-trip form and keeps ".0" on
  // whole numbers, switching to exponents only for very large or small ones.
  return QString::fromStdString(nlohmann::json(value).dump());
}

QString live_value_text(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return shortest_double_text(value.toDouble());
    case QMetaType::QString:
      return value.toString();
    default:
      return QStringLiteral("--");
  }
}
