// Description of a trouble code for the DTC page's tiles.
#pragma once

#include <QString>

// "Please refer DTC Document" for a code the catalogue does not hold.
QString dtc_description(const QString& code);
