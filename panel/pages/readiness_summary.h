// What the readiness reply (TYP 1, CMD 5) says, and the inspection verdict
// drawn from it: at most one monitor not complete for model years 2001 and
// later, two for 1996 to 2000.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

struct MonitorReadiness {
  QString id;            // "MISFIRE", "CAT", ...
  QString since_clear;   // "complete", "incomplete", "unsupported"
  QString this_cycle;
};

struct ReadinessSummary {
  bool valid = false;    // a readiness reply was read
  bool mil_on = false;
  int dtc_count = 0;
  bool compression = false;
  QList<MonitorReadiness> monitors;
  // PIDs 21, 31, 4D, 4E as the reply gives them: a number or "--".
  QString distance_with_mil, distance_since_clear, minutes_with_mil, minutes_since_clear;
};

// Nothing valid unless the packet is a readiness reply with a usable body.
ReadinessSummary readiness_from_reply(const QVariantMap& packet);

// The monitor's name on the screen ("Catalyst"); the id itself when unknown.
QString monitor_display_name(const QString& id);
// "Ready", "Not ready", "Not supported" for the reply's three words.
QString readiness_mark(const QString& state);

// Model year from the VIN's 10th character; the 7th tells the 30-year cycle
// (a digit: 1980 to 2009, a letter: 2010 to 2039), as North American VINs
// have it; a year past next year (a VIN that does not follow that rule) is
// taken 30 years earlier. 0 when the VIN does not say (not 17 characters, a
// character no year uses).
int model_year_from_vin(const QString& vin, int current_year = 0);
// Monitors allowed to be not complete: 2 for 1996 to 2000, else 1 (also
// when the model year is not known: the stricter rule).
int incomplete_monitors_allowed(int model_year);
int incomplete_monitor_count(const ReadinessSummary& summary);
// "Ready for inspection"; "Not ready for inspection: check-engine lamp on";
// "Not ready for inspection: N monitors not complete (at most A allowed)";
// "Readiness not read" without a valid reply.
QString inspection_line(const ReadinessSummary& summary, int model_year);
