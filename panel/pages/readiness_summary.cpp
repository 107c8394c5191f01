#include "panel/pages/readiness_summary.h"

#include <QDate>
#include <QHash>
#include <cmath>

#include "common/protocol.h"
#include "panel/base/json_variant.h"
#include "panel/pages/live_value_text.h"

namespace {

constexpr int VIN_LENGTH = 17;
constexpr int VIN_YEAR_POSITION = 9;    // 10th character
constexpr int VIN_CYCLE_POSITION = 6;   // 7th character
constexpr int FIRST_CYCLE_START = 1980;
constexpr int YEARS_PER_CYCLE = 30;
constexpr int LAST_TWO_MONITOR_YEAR = 2000;  // 1996 to 2000 may have two not complete

const QString COMPLETE = QStringLiteral("complete");
const QString INCOMPLETE = QStringLiteral("incomplete");

QString text_of(const QVariantMap& map, const char* key) {
  return map.value(QString::fromLatin1(key)).toString();
}

// Distances and minutes are whole numbers: written without a fraction.
QString counter_text(const QVariantMap& body, const char* key) {
  const QVariant value = body.value(QString::fromLatin1(key));
  bool number = false;
  const double v = value.toDouble(&number);
  if (value.typeId() != QMetaType::QString && number && v == std::floor(v) && std::fabs(v) < 1e15)
    return QString::number(static_cast<qlonglong>(v));
  return live_value_text(value);
}

}  // namespace

ReadinessSummary readiness_from_reply(const QVariantMap& packet) {
  ReadinessSummary summary;
  if (integer_member(packet, QString::fromLatin1(protocol::KEY_TYP)) != protocol::TYP_OBD ||
      integer_member(packet, QString::fromLatin1(protocol::KEY_CMD)) != protocol::CMD_READINESS)
    return summary;
  const QVariant body_value = packet.value(QString::fromLatin1(protocol::KEY_DATA));
  if (body_value.typeId() != QMetaType::QVariantMap) return summary;
  const QVariantMap body = body_value.toMap();
  const auto mil = integer_member(body, QStringLiteral("MIL"));
  const auto codes = integer_member(body, QStringLiteral("DTCCNT"));
  const QVariant list = body.value(QStringLiteral("MON"));
  if (!mil || !codes || list.typeId() != QMetaType::QVariantList) return summary;  // an error reply
  for (const QVariant& item : list.toList()) {
    const QVariantMap monitor = item.toMap();
    if (text_of(monitor, "ID").isEmpty()) continue;
    summary.monitors.append({text_of(monitor, "ID"), text_of(monitor, "CLR"), text_of(monitor, "DRV")});
  }
  summary.valid = true;
  summary.mil_on = *mil != 0;
  summary.dtc_count = static_cast<int>(*codes);
  summary.compression = text_of(body, "IGN") == QLatin1String("compression");
  summary.distance_with_mil = counter_text(body, "DISMIL");
  summary.distance_since_clear = counter_text(body, "DISCLR");
  summary.minutes_with_mil = counter_text(body, "TMIL");
  summary.minutes_since_clear = counter_text(body, "TCLR");
  return summary;
}

QString monitor_display_name(const QString& id) {
  static const QHash<QString, QString> names = {
      {QStringLiteral("MISFIRE"), QStringLiteral("Misfire")},
      {QStringLiteral("FUEL"), QStringLiteral("Fuel system")},
      {QStringLiteral("CCM"), QStringLiteral("Components")},
      {QStringLiteral("CAT"), QStringLiteral("Catalyst")},
      {QStringLiteral("HCAT"), QStringLiteral("Heated catalyst")},
      {QStringLiteral("EVAP"), QStringLiteral("Evaporative system")},
      {QStringLiteral("AIR"), QStringLiteral("Secondary air")},
      {QStringLiteral("ACRF"), QStringLiteral("A/C refrigerant")},
      {QStringLiteral("O2S"), QStringLiteral("Oxygen sensor")},
      {QStringLiteral("O2SHTR"), QStringLiteral("Oxygen sensor heater")},
      {QStringLiteral("EGR"), QStringLiteral("EGR / VVT system")},
      {QStringLiteral("HCCAT"), QStringLiteral("NMHC catalyst")},
      {QStringLiteral("NOXAT"), QStringLiteral("NOx aftertreatment")},
      {QStringLiteral("BOOST"), QStringLiteral("Boost pressure")},
      {QStringLiteral("EGS"), QStringLiteral("Exhaust gas sensor")},
      {QStringLiteral("PMFLT"), QStringLiteral("PM filter")},
  };
  return names.value(id, id);
}

QString readiness_mark(const QString& state) {
  if (state == COMPLETE) return QStringLiteral("Ready");
  if (state == INCOMPLETE) return QStringLiteral("Not ready");
  return QStringLiteral("Not supported");
}

int model_year_from_vin(const QString& vin, int current_year) {
  if (current_year <= 0) current_year = QDate::currentDate().year();
  if (vin.size() != VIN_LENGTH) return 0;
  const QChar code = vin.at(VIN_YEAR_POSITION).toUpper();
  if (code >= QLatin1Char('1') && code <= QLatin1Char('9')) return 2000 + code.digitValue();
  // Letters in order of their years; I, O, Q, U, Z and 0 are never used.
  static const QString letters = QStringLiteral("ABCDEFGHJKLMNPRSTVWXY");
  const int index = letters.indexOf(code);
  if (index < 0) return 0;
  const bool later_cycle = !vin.at(VIN_CYCLE_POSITION).isDigit();
  int year = FIRST_CYCLE_START + index + (later_cycle ? YEARS_PER_CYCLE : 0);
  if (year > current_year + 1) year -= YEARS_PER_CYCLE;
  return year;
}

int incomplete_monitors_allowed(int model_year) {
  return model_year >= 1996 && model_year <= LAST_TWO_MONITOR_YEAR ? 2 : 1;
}

int incomplete_monitor_count(const ReadinessSummary& summary) {
  int count = 0;
  for (const MonitorReadiness& monitor : summary.monitors) count += monitor.since_clear == INCOMPLETE;
  return count;
}

QString inspection_line(const ReadinessSummary& summary, int model_year) {
  if (!summary.valid) return QStringLiteral("Readiness not read");
  // An inspection fails whatever the monitors say while the lamp is commanded on.
  if (summary.mil_on) return QStringLiteral("Not ready for inspection: check-engine lamp on");
  const int incomplete = incomplete_monitor_count(summary);
  const int allowed = incomplete_monitors_allowed(model_year);
  if (incomplete <= allowed) return QStringLiteral("Ready for inspection");
  return QStringLiteral("Not ready for inspection: %1 monitors not complete (at most %2 allowed)")
      .arg(incomplete)
      .arg(allowed);
}
