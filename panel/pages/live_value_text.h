// How a live reply's value is written on its tile.
#pragma once

#include <QString>
#include <QVariant>

// A number in the shortest decimal form that reads back as the same double,
// with ".0" when it is whole (812.5, 800.0); a text unchanged; anything
// else, or no value, "--".
QString live_value_text(const QVariant& value);
