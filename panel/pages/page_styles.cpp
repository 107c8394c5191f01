#include "panel/pages/page_styles.h"

#include <QScrollArea>

const QString SENSOR_TILE_NAME = QStringLiteral("sensor_tile");

const QString SENSOR_TILE_STYLE = QStringLiteral(
    "QFrame#sensor_tile {"
    " background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
    " stop:0 rgba(255, 255, 255, 0.35),"
    " stop:0.5 rgba(98, 249, 249, 0.25),"
    " stop:1 rgba(47, 163, 163, 0.15));"
    " border-radius: 12px;"
    " border: 3px solid rgba(98, 249, 249, 0.2);"
    " }");

const QString FRAME_STYLE = QStringLiteral(
    "DtcTile {"
    " background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
    " stop:0 rgba(255, 255, 255, 90),"
    " stop:0.5 rgba(98, 249, 249, 64),"
    " stop:1 rgba(47, 163, 163, 38));"
    " border-radius: 12px;"
    " border: 3px solid rgba(98, 249, 249, 51);"
    " }");

const QString DTC_TILES_STYLE =
    FRAME_STYLE + QStringLiteral(
                      " DtcTile QLabel { background: transparent; border: none; }"
                      " DtcTile QLabel#dtc_description { color: black; }");

const QString btnstyle = QStringLiteral(
    "QPushButton {"
    " color: white; font-weight: bold; font-size: 14px;"
    " border: 1px solid #006666; border-radius: 8px; padding: 8px 16px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #33b3b3, stop:0.5 #009999, stop:1 #006666);"
    " }"
    " QPushButton:hover {"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #4dd2d2, stop:0.5 #00b3b3, stop:1 #008080);"
    " border: 1px solid #009999;"
    " }"
    " QPushButton:pressed {"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #008080, stop:0.5 #006666, stop:1 #004c4c);"
    " border: 1px solid #004c4c; padding-left: 10px; padding-top: 10px;"
    " }"
    " QPushButton:disabled {"
    " color: #E6EAEA; background: #A9B3B3; border: 1px solid #98A2A2;"
    " }");

const QString CLOSE_BUTTON_STYLE = QStringLiteral(
    "QPushButton {"
    " background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
    " stop:0 #6dd5ed, stop:1 #2193b0);"
    " border: none; border-radius: 24px;"
    " color: white; font-weight: bold; font-size: 16px;"
    " }"
    " QPushButton:pressed { background: #1b7a92; }");

const QString VIEWER_BUTTON_STYLE = QStringLiteral(
    "QPushButton {"
    " font-weight: bold; padding: 8px 14px; border-radius: 6px;"
    " background-color: #e0e0e0;"
    " }"
    " QPushButton:hover { background-color: #d0d0d0; }"
    " QPushButton:pressed { background-color: #b8b8b8; }"
    " QPushButton:disabled { color: #a0a0a0; background-color: #ececec; }");

void show_page_background(QScrollArea* area) {
  area->viewport()->setAutoFillBackground(false);
  if (QWidget* content = area->widget()) content->setAutoFillBackground(false);
}
