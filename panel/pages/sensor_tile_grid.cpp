#include "panel/pages/sensor_tile_grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "panel/pages/layout_clearing.h"
#include "panel/pages/page_styles.h"
#include "panel/widgets/kinetic_scrolling.h"

namespace {

constexpr int GRID_COLUMNS = 4;
constexpr int GRID_SPACING = 20;
constexpr int GRID_MARGIN = 20;

}  // namespace

SensorTileGrid::SensorTileGrid(QWidget* page, bool frameless) {
  clear_layout(page);
  auto* scroll = new QScrollArea(page);
  if (frameless) {
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFrameShadow(QFrame::Plain);
  }
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setStyleSheet(SENSOR_TILE_STYLE);
  grid = new QGridLayout(content);
  // Tiles keep their natural height when there are only a few rows.
  grid->setAlignment(Qt::AlignTop);
  grid->setSpacing(GRID_SPACING);
  grid->setContentsMargins(GRID_MARGIN, GRID_MARGIN, GRID_MARGIN, GRID_MARGIN);
  scroll->setWidget(content);
  show_page_background(scroll);
  enable_finger_scrolling(scroll);

  auto* page_layout = new QVBoxLayout(page);
  page_layout->setContentsMargins(0, 0, 0, 0);
  page_layout->addWidget(scroll);
}

void SensorTileGrid::add(QWidget* tile) {
  grid->addWidget(tile, cell / GRID_COLUMNS, cell % GRID_COLUMNS);
  ++cell;
}
