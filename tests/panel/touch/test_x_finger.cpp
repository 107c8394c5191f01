// The finger of the touch tests: what it sends through the X server is what
// a widget of the application receives, at the points and in the order and
// timing asked for.
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <vector>

#include "x_finger.h"

using namespace std::chrono_literals;

namespace {

struct Seen {
  QEvent::Type type;
  QPoint local;
  quint64 time;
};

// Keeps every press, double click, move and release it receives.
class Surface : public QWidget {
 public:
  std::vector<Seen> seen;
  std::vector<Seen> of(QEvent::Type type) const {
    std::vector<Seen> kept;
    for (const Seen& s : seen)
      if (s.type == type) kept.push_back(s);
    return kept;
  }

 protected:
  void keep(QMouseEvent* event) {
    seen.push_back({event->type(), event->position().toPoint(), event->timestamp()});
  }
  void mousePressEvent(QMouseEvent* event) override { keep(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { keep(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { keep(event); }
  void mouseMoveEvent(QMouseEvent* event) override { keep(event); }
};

}  // namespace

class XFingerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(finger.ok(), "no X display with XTest: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    surface.setGeometry(100, 50, 400, 300);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
  }
  void init() { surface.seen.clear(); }

  void tap_lands_where_asked_data() {
    QTest::addColumn<QPoint>("local");
    QTest::newRow("centre") << QPoint(200, 150);
    QTest::newRow("near a corner") << QPoint(3, 296);
  }
  void tap_lands_where_asked() {
    QFETCH(QPoint, local);
    QVERIFY(finger.tap(XFinger::at(&surface, local)));
    const auto presses = surface.of(QEvent::MouseButtonPress);
    const auto releases = surface.of(QEvent::MouseButtonRelease);
    QCOMPARE(presses.size(), 1u);
    QCOMPARE(releases.size(), 1u);
    QCOMPARE(presses[0].local, local);
    QCOMPARE(releases[0].local, local);
    QVERIFY(surface.of(QEvent::MouseButtonDblClick).empty());
  }

  void double_tap_keeps_its_interval_data() {
    QTest::addColumn<int>("interval_ms");
    QTest::newRow("30 ms") << 30;
    QTest::newRow("150 ms") << 150;
    QTest::newRow("450 ms") << 450;
  }
  void double_tap_keeps_its_interval() {
    QFETCH(int, interval_ms);
    QVERIFY(finger.double_tap(XFinger::at(&surface), std::chrono::milliseconds(interval_ms)));
    // The first down may end a double click with the last case's taps.
    std::vector<Seen> downs = surface.of(QEvent::MouseButtonPress);
    for (const Seen& s : surface.of(QEvent::MouseButtonDblClick)) downs.push_back(s);
    QCOMPARE(downs.size(), 2u);
    QCOMPARE(surface.of(QEvent::MouseButtonRelease).size(), 2u);
    const quint64 first = std::min(downs[0].time, downs[1].time);
    const quint64 second = std::max(downs[0].time, downs[1].time);
    // The server stamps each event when it lets it go; it never lets one go early.
    qInfo("second touch down %d ms after the first", int(second - first));
    QVERIFY2(second - first + 1 >= static_cast<quint64>(interval_ms),
             qPrintable(QStringLiteral("second touch %1 ms after the first").arg(second - first)));
  }

  void drag_moves_from_start_to_end() {
    const QPoint from(50, 250), to(350, 40);
    QVERIFY(finger.drag(XFinger::at(&surface, from), XFinger::at(&surface, to), 200ms, 8));
    const auto presses = surface.of(QEvent::MouseButtonPress);
    const auto moves = surface.of(QEvent::MouseMove);
    const auto releases = surface.of(QEvent::MouseButtonRelease);
    QCOMPARE(presses.size(), 1u);
    QCOMPARE(presses[0].local, from);
    QCOMPARE(releases.size(), 1u);
    QCOMPARE(releases[0].local, to);
    QVERIFY(!moves.empty());
    QCOMPARE(moves.back().local, to);
    for (size_t i = 1; i < moves.size(); ++i) {
      QVERIFY(moves[i].local.x() >= moves[i - 1].local.x());
      QVERIFY(moves[i].local.y() <= moves[i - 1].local.y());
    }
    // Events keep their order: down, the moves, up.
    QCOMPARE(surface.seen.front().type, QEvent::MouseButtonPress);
    QCOMPARE(surface.seen.back().type, QEvent::MouseButtonRelease);
  }

 private:
  XFinger finger;
  Surface surface;
};

QTEST_MAIN(XFingerTest)
#include "test_x_finger.moc"
