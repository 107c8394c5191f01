// The scroll area of sensor tiles that the home and live pages are built on.
#pragma once

class QGridLayout;
class QWidget;

// Empties the page and gives it one scroll area whose widget holds the tiles,
// styled with SENSOR_TILE_STYLE, in 4 columns with 20 px spacing and margins,
// filled row by row from the top.
class SensorTileGrid {
 public:
  // `frameless` drops the scroll area's frame.
  SensorTileGrid(QWidget* page, bool frameless);
  // Puts the tile in the next cell.
  void add(QWidget* tile);

 private:
  QGridLayout* grid;
  int cell = 0;
};
