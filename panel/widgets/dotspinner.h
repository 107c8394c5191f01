// A ring of dots fading from light to dark that turns while its timer runs.
#pragma once

#include <QWidget>

class QTimer;

class DotSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit DotSpinner(QWidget* parent = nullptr, int dot_count = 8, int radius = 60,
                      int dot_radius = 10);

  // Interval 1000 / fps ms (integer division); fps of 0 or less runs at 60.
  void start(int fps = 60);
  // The dots stay where they are.
  void stop();

  const int dot_count;
  const int radius;      // dot centres from the widget centre, px
  const int dot_radius;  // px
  int angle = 0;         // direction of dot 0, degrees, clockwise on screen
  const int speed = 20;  // degrees per tick
  QTimer* const timer;

 public slots:
  void update_spinner();

 protected:
  void paintEvent(QPaintEvent* event) override;
};
