/*
 * Checks a switch whose knob slides between two positions while its track colour shows the state.
 * setChecked and a mouse press change _checked at once and leave the knob to the animation, which
 * moves _circle_position. The tests set the animation's time themselves instead of waiting, and
 * read the track colour from a rendered image.
 */
#include <QEasingCurve>
#include <QImage>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QtTest>

#include "panel/widgets/togglebutton.h"

namespace {

// Paints the switch into a transparent image and reads one pixel at half the width in row 1, so
// neither the knob's position nor the surroundings affect the colour.
QColor track_colour(ToggleButton& toggle) {
  QImage image(toggle.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  toggle.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image.pixelColor(toggle.width() / 2, 1);  // above the knob, inside the track
}

// Jumping to the full duration applies the end value and stops the animation without waiting for
// it.
void finish_animation(ToggleButton& toggle) {
  toggle.animation->setCurrentTime(toggle.animation->duration());
}

// Stands in as a parent and counts the presses that the switch passes on. Qt hands a mouse event
// to the parent widget only if the child leaves it unaccepted.
class PressCounter : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

}  // namespace

class TestToggleButton : public QObject {
  Q_OBJECT

 private slots:
  void fresh_switch_is_off();
  void knob_positions_data();
  void knob_positions();
  void set_checked_animates_to_on();
  void set_checked_same_state_snaps();
  void press_flips_and_reverses_from_where_the_knob_is();
  void press_reaches_the_parent();
  void press_handler_replaces_default();
};

void TestToggleButton::fresh_switch_is_off() {
  ToggleButton toggle;
  QCOMPARE(toggle.size(), QSize(60, 25));
  QVERIFY(!toggle._checked);
  QCOMPARE(toggle._circle_position, 3);
  QCOMPARE(track_colour(toggle), QColor(180, 180, 180));
}

// The on position is width - (height - 6) - 3, a knob 6 lower than the switch with a gap of 3. 60
// x 25 gives 60 - 19 - 3 = 38, and 80 x 30 gives 80 - 24 - 3 = 53. The off position is 3 at any of
// these sizes.
void TestToggleButton::knob_positions_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<int>("on_position");
  QTest::newRow("standard 60 x 25") << QSize(60, 25) << 38;
  QTest::newRow("home page 50 x 25") << QSize(50, 25) << 28;
  QTest::newRow("taller 80 x 30") << QSize(80, 30) << 53;
}

void TestToggleButton::knob_positions() {
  QFETCH(QSize, size);
  QFETCH(int, on_position);
  ToggleButton toggle;
  // The size changes after construction, so the end position has to be worked out from the current
  // size when the switch is set.
  toggle.setFixedSize(size);
  toggle.setChecked(true);
  finish_animation(toggle);
  QCOMPARE(toggle._circle_position, on_position);
  toggle.setChecked(false);
  finish_animation(toggle);
  QCOMPARE(toggle._circle_position, 3);
}

void TestToggleButton::set_checked_animates_to_on() {
  ToggleButton toggle;
  toggle.setChecked(true);
  QVERIFY(toggle._checked);
  QCOMPARE(toggle.animation->state(), QAbstractAnimation::Running);
  QCOMPARE(toggle.animation->startValue().toInt(), 3);
  QCOMPARE(toggle.animation->endValue().toInt(), 38);
  QCOMPARE(toggle.animation->duration(), 300);
  QCOMPARE(toggle.animation->easingCurve().type(), QEasingCurve::OutBounce);
  QCOMPARE(track_colour(toggle), QColor(0, 200, 0));  // at once, before the knob moves
  finish_animation(toggle);
  QCOMPARE(toggle._circle_position, 38);
}

void TestToggleButton::set_checked_same_state_snaps() {
  ToggleButton toggle;
  toggle.setChecked(false);
  QCOMPARE(toggle.animation->state(), QAbstractAnimation::Stopped);
  QCOMPARE(toggle._circle_position, 3);

  toggle.setChecked(true);
  // 100 of 300 ms lies before the first bounce reaches the end: 7.5625 * (1/3)^2 is about 0.84,
  // which puts the knob near 32 of 38.
  toggle.animation->setCurrentTime(100);
  QVERIFY(toggle._circle_position > 3 && toggle._circle_position < 38);
  // Setting the state it already has ends the slide and puts the knob at its final place at once.
  toggle.setChecked(true);
  QCOMPARE(toggle.animation->state(), QAbstractAnimation::Stopped);
  QCOMPARE(toggle._circle_position, 38);
}

void TestToggleButton::press_flips_and_reverses_from_where_the_knob_is() {
  ToggleButton toggle;
  toggle.setChecked(true);
  // At 60 of 300 ms the knob has covered about 0.3 of the way, near 13.
  toggle.animation->setCurrentTime(60);
  const int midway = toggle._circle_position;
  QVERIFY(midway > 3 && midway < 38);
  QTest::mousePress(&toggle, Qt::LeftButton);
  QVERIFY(!toggle._checked);
  // The way back starts where the knob is now; starting from 38 would make it jump.
  QCOMPARE(toggle.animation->startValue().toInt(), midway);
  QCOMPARE(toggle.animation->endValue().toInt(), 3);
  QCOMPARE(toggle.animation->state(), QAbstractAnimation::Running);
}

void TestToggleButton::press_reaches_the_parent() {
  PressCounter parent;
  // On the heap because the parent deletes its children.
  auto* toggle = new ToggleButton(&parent);
  QTest::mousePress(toggle, Qt::LeftButton);
  QVERIFY(toggle->_checked);
  QCOMPARE(parent.presses, 1);
}

void TestToggleButton::press_handler_replaces_default() {
  ToggleButton toggle;
  int handled = 0;
  // With a handler set, a press runs only the handler: the switch neither flips nor animates. A
  // failing QCOMPARE in here leaves just the lambda, while the test is still marked as failed.
  toggle.set_press_handler([&](QMouseEvent* event) {
    ++handled;
    QCOMPARE(event->button(), Qt::LeftButton);
  });
  QTest::mousePress(&toggle, Qt::LeftButton);
  QCOMPARE(handled, 1);
  QVERIFY(!toggle._checked);
  QCOMPARE(toggle.animation->state(), QAbstractAnimation::Stopped);
}

QTEST_MAIN(TestToggleButton)
#include "test_togglebutton.moc"
