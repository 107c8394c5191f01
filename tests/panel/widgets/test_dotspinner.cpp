/*
 * Checks the widget's size, its timer interval, the turning of the ring and the shade of its dots.
 * The tests call update_spinner themselves or set angle directly, so no result depends on real
 * time. The last one paints the widget into an image and samples the pixel where a dot's centre
 * should be.
 */
#include <QImage>
#include <QTimer>
#include <QtTest>
#include <cmath>

#include "panel/widgets/dotspinner.h"

class TestDotSpinner : public QObject {
  Q_OBJECT

 private slots:
  void size_follows_the_ring();
  void start_interval_data();
  void start_interval();
  void ticks_turn_twenty_degrees_and_wrap();
  void stop_keeps_the_dots_where_they_are();
  void dots_darken_clockwise_data();
  void dots_darken_clockwise();
};

// The side is twice the ring radius plus 40: 2 * (60 + 40) = 200 for the standard ring and 2 *
// (100 + 40) = 280 for a radius of 100.
void TestDotSpinner::size_follows_the_ring() {
  DotSpinner standard;
  QCOMPARE(standard.size(), QSize(200, 200));
  DotSpinner larger(nullptr, 8, 100, 10);
  QCOMPARE(larger.size(), QSize(280, 280));
}

// The interval is 1000 / fps in whole milliseconds, rounded down: 1000 / 60 gives 16 and 1000 / 30
// gives 33. Zero and negative rates use 60 instead, which also avoids a division by zero.
void TestDotSpinner::start_interval_data() {
  QTest::addColumn<int>("fps");
  QTest::addColumn<int>("interval");
  QTest::newRow("60 fps") << 60 << 16;
  QTest::newRow("30 fps") << 30 << 33;
  QTest::newRow("zero falls back to 60") << 0 << 16;
  QTest::newRow("negative falls back to 60") << -5 << 16;
  QTest::newRow("1000 fps") << 1000 << 1;
}

void TestDotSpinner::start_interval() {
  QFETCH(int, fps);
  QFETCH(int, interval);
  DotSpinner spinner;
  spinner.start(fps);
  QVERIFY(spinner.timer->isActive());
  QCOMPARE(spinner.timer->interval(), interval);
}

void TestDotSpinner::ticks_turn_twenty_degrees_and_wrap() {
  DotSpinner spinner;
  QCOMPARE(spinner.angle, 0);
  for (int tick = 1; tick <= 10; ++tick) {
    spinner.update_spinner();
    QCOMPARE(spinner.angle, 20 * tick % 360);
  }
  QCOMPARE(spinner.angle, 200);
  // Tick 18 reaches 18 * 20 = 360, which must be stored as 0.
  for (int tick = 11; tick <= 18; ++tick) spinner.update_spinner();
  QCOMPARE(spinner.angle, 0);
}

void TestDotSpinner::stop_keeps_the_dots_where_they_are() {
  DotSpinner spinner;
  spinner.start();
  spinner.update_spinner();
  spinner.stop();
  QVERIFY(!spinner.timer->isActive());
  QCOMPARE(spinner.angle, 20);
}

// Dot i of 8 sits at angle + 45 * i degrees with an alpha of 255 * (i + 1) / 8, rounded down. Dot
// 2 at angle 0 is therefore at 90 degrees with 765 / 8 = 95, and dot 7 at 315 degrees with the
// full 255.
void TestDotSpinner::dots_darken_clockwise_data() {
  QTest::addColumn<int>("angle");
  QTest::addColumn<int>("direction");  // degrees, clockwise on screen from 3 o'clock
  QTest::addColumn<int>("alpha");
  QTest::newRow("dot 0 at 3 o'clock is the lightest") << 0 << 0 << 31;
  QTest::newRow("dot 2 below the centre") << 0 << 90 << 95;
  QTest::newRow("dot 6 above the centre") << 0 << 270 << 223;
  QTest::newRow("dot 7 is the darkest") << 0 << 315 << 255;
  QTest::newRow("one tick turns dot 0 clockwise") << 20 << 20 << 31;
  QTest::newRow("half a turn") << 180 << 180 << 31;
}

void TestDotSpinner::dots_darken_clockwise() {
  QFETCH(int, angle);
  QFETCH(int, direction);
  QFETCH(int, alpha);
  DotSpinner spinner;
  spinner.angle = angle;
  QImage image(spinner.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // Empty render flags leave out the window background, which would otherwise fill the transparent
  // image and hide the alpha of the dots.
  spinner.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  const double radians = direction * M_PI / 180.0;
  // The ring has radius 60 around (100, 100). Screen y grows downwards, so adding the sine moves
  // clockwise: 90 degrees gives (100, 160), below the centre.
  const QPoint centre(100 + int(std::lround(60 * std::cos(radians))),
                      100 + int(std::lround(60 * std::sin(radians))));
  const QColor pixel = image.pixelColor(centre);
  // A difference of 2 is allowed for rounding during painting; neighbouring dots are about 32
  // apart, so they cannot be confused.
  QVERIFY2(std::abs(pixel.alpha() - alpha) <= 2,
           qPrintable(QStringLiteral("alpha %1 at (%2, %3)")
                          .arg(pixel.alpha()).arg(centre.x()).arg(centre.y())));
  QCOMPARE(pixel.red(), 0);
}

QTEST_MAIN(TestDotSpinner)
#include "test_dotspinner.moc"
