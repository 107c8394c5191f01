/*
 * Answers with a code's description from a small table that is built on the first call and reused
 * by later ones.
 */
#include "panel/pages/dtc_description_lookup.h"

#include <QHash>

// Interim table until the full catalogue is linked in.
QString dtc_description(const QString& code) {
  static const QHash<QString, QString> rows = {
      {QStringLiteral("U0001"), QStringLiteral("High Speed CAN Communication Bus")},
      {QStringLiteral("P0100"), QStringLiteral("Mass or Volume Air flow Circuit Malfunction")},
      {QStringLiteral("P0300"), QStringLiteral("Random/Multiple Cylinder Misfire Detected")},
      {QStringLiteral("U0122"),
       QStringLiteral("Lost Communication With Vehicle Dynamics Control Module (VDC)")},
  };
  // The match is exact: "P0300" is found, "p0300" gets the fallback text.
  return rows.value(code, QStringLiteral("Please refer DTC Document"));
}
