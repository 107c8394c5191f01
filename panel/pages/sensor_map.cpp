#include "panel/pages/sensor_map.h"

QString sensor_short_key(const QString& name) {
  for (const SensorMapRow& row : SENSOR_MAP)
    if (name == QLatin1String(row.name)) return QString::fromLatin1(row.key);
  return {};
}

QString sensor_state_key(const QString& name) {
  const QString key = sensor_short_key(name);
  return key.isEmpty() ? name : key;
}

QString sensor_display_name(const QString& name) {
  if (sensor_short_key(name).isEmpty()) return name;
  QString spaced = name;
  spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
  return title_case(spaced);
}

QString title_case(const QString& text) {
  QString result = text;
  bool after_letter = false;
  for (QChar& c : result) {
    if (c.isLetter()) {
      c = after_letter ? c.toLower() : c.toUpper();
      after_letter = true;
    } else {
      after_letter = false;
    }
  }
  return result;
}
