/*
 * Turns a parsed JSON tree into nested Qt values by recursion and reads whole numbers back out of
 * the resulting maps. The two halves fit together: the converter picks the Qt number type, and
 * integer_member accepts each of those types as long as the value is whole and in range.
 */
#include "panel/base/json_variant.h"

#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <limits>

QVariant json_to_variant(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      QVariantMap map;
      for (const auto& [key, member] : value.items())
        map.insert(QString::fromStdString(key), json_to_variant(member));
      return map;
    }
    case nlohmann::json::value_t::array: {
      QVariantList list;
      for (const auto& item : value) list.append(json_to_variant(item));
      return list;
    }
    case nlohmann::json::value_t::string:
      return QString::fromStdString(value.get<std::string>());
    case nlohmann::json::value_t::boolean:
      return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
      return static_cast<qlonglong>(value.get<std::int64_t>());
    // The parser stores non-negative integers as unsigned, so a plain 5 arrives here and leaves as
    // qlonglong; only values above 9223372036854775807 stay qulonglong.
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<qlonglong>::max()))
        return static_cast<qlonglong>(number);
      return static_cast<qulonglong>(number);
    }
    case nlohmann::json::value_t::number_float:
      return value.get<double>();
    default:
      return QVariant::fromValue(nullptr);
  }
}

std::optional<qint64> integer_member(const QVariantMap& map, const QString& key) {
  const auto found = map.constFind(key);
  if (found == map.constEnd()) return std::nullopt;
  switch (found->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
      return found->toLongLong();
    case QMetaType::ULongLong: {
      const qulonglong number = found->toULongLong();
      // Checked before the cast, which would otherwise turn a value above the signed range into a
      // negative number.
      if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
      return static_cast<qint64>(number);
    }
    case QMetaType::Double: {
      const double number = found->toDouble();
      // 9.0e15 lies just below 2^53 (9007199254740992), up to which a double holds every integer
      // exactly; 2.0 gives 2, 2.5 gives nothing.
      if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
      return static_cast<qint64>(number);
    }
    default:
      return std::nullopt;
  }
}
