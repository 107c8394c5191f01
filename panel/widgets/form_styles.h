// Style sheets of the main window form. Pages that restore a look after
// changing it take it from here, so both always agree.
#pragma once

#include <QString>

extern const QString kSidebarStyle;        // listWidget and its rows
