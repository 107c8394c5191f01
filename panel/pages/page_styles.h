// Style sheets shared by the home, live and DTC pages and the document viewer.
#pragma once

#include <QString>

// Tile of the home and live pages (alphas as fractions of full opacity).
extern const QString SENSOR_TILE_STYLE;
// Tile of the DTC page (alphas out of 255).
extern const QString FRAME_STYLE;
// Teal push button of the DTC page, also used by the information page.
extern const QString btnstyle;
// "Close" button of the document overlay.
extern const QString CLOSE_BUTTON_STYLE;
// Page and zoom buttons of the document view.
extern const QString VIEWER_BUTTON_STYLE;
