// Style sheets shared by the home, live and DTC pages and the document viewer.
#pragma once

#include <QString>

// Tile of the home and live pages (alphas as fractions of full opacity);
// set once on the widget holding the tiles, each tile named SENSOR_TILE_NAME.
extern const QString SENSOR_TILE_STYLE;
extern const QString SENSOR_TILE_NAME;
// Tile of the DTC page (alphas out of 255).
extern const QString FRAME_STYLE;
// Set once on the widget holding the DTC tiles: the tile style and the
// look of the tiles' labels (one style sheet for all tiles keeps a rebuild
// of many tiles fast).
extern const QString DTC_TILES_STYLE;
// Teal push button of the DTC page, also used by the information page.
extern const QString btnstyle;
// "Close" button of the document overlay.
extern const QString CLOSE_BUTTON_STYLE;
// Page and zoom buttons of the document view.
extern const QString VIEWER_BUTTON_STYLE;

class QScrollArea;
// The page area's own background shows through `area` and its content
// widget, which would otherwise paint the window colour over it.
void show_page_background(QScrollArea* area);
