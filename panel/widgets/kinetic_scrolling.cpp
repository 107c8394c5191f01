#include "panel/widgets/kinetic_scrolling.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

namespace {
// A flick of the tile lists slows down as on a phone.
constexpr double kTileListDeceleration = 0.05;

// Decides, for each finger on a list that can scroll, whether it scrolls
// the list or touches what it lands on. Qt's flick gesture also holds a
// press back until it knows, but it drops the double click that the second
// press of a double touch brings, so a double touch never arrives as one.
// Here the list's scroller sees the finger as it moves; the widget gets
// the press (with its double click, and their own times) once the finger
// lifts without having dragged, or once it has rested for the scroller's
// press delay, and then everything else the finger does. When the finger
// drags, the scroller takes it: a widget that never had the press hears
// nothing, one that had it is told the touch ended off it, so nothing acts
// on a drag (a switch that acts on its press is not flipped by a drag).
class FingerArbiter : public QObject {
 public:
  // One for the application, gone with it.
  static FingerArbiter& instance() {
    static QPointer<FingerArbiter> arbiter;
    if (!arbiter) arbiter = new FingerArbiter(qApp);
    return *arbiter;
  }

  void watch(QWidget* viewport) {
    viewports.removeAll(nullptr);
    if (!viewports.contains(viewport)) viewports.append(viewport);
  }
  bool watches(const QWidget* viewport) const {
    for (const QPointer<QWidget>& watched : viewports)
      if (watched.data() == viewport) return true;
    return false;
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
      return false;
    // Only the event as it comes from the screen; its copies passed on to
    // parent widgets, and what is handed on below, are not a finger's.
    if (!event->spontaneous() || !receiver->isWidgetType()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
      case QEvent::MouseButtonPress:
        return press(static_cast<QWidget*>(receiver), mouse);
      case QEvent::MouseButtonDblClick:
        return double_click(static_cast<QWidget*>(receiver), mouse);
      case QEvent::MouseMove:
        return move(mouse);
      default:
        return release(mouse);
    }
  }

 private:
  explicit FingerArbiter(QObject* parent) : QObject(parent) {
    hold.setSingleShot(true);
    connect(&hold, &QTimer::timeout, this, &FingerArbiter::hand_on);
  }

  struct Finger {
    QPointer<QWidget> viewport;
    QPointer<QWidget> touched;
    std::vector<std::unique_ptr<QEvent>> held;  // the press not yet handed on, with its double click
    bool scroller_has_it = false;
  };

  QScroller* scroller() const { return QScroller::scroller(finger.viewport); }

  bool feed(QScroller::Input input, const QMouseEvent* mouse) const {
    return scroller()->handleInput(input, finger.viewport->mapFromGlobal(mouse->globalPosition()),
                                   static_cast<qint64>(mouse->timestamp()));
  }

  bool press(QWidget* widget, const QMouseEvent* mouse) {
    drop_finger();
    if (mouse->button() != Qt::LeftButton) return false;
    // The innermost list under the finger that can scroll has it: a table
    // showing all its rows leaves it to the column holding the table.
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
      if (!watches(w)) continue;
      finger.viewport = w;
      finger.touched = widget;
      // The scroller keeps a press that stops a list still gliding.
      if (feed(QScroller::InputPress, mouse)) {
        finger.scroller_has_it = true;
        return true;
      }
      if (scroller()->state() == QScroller::Pressed) {
        finger.held.emplace_back(mouse->clone());
        const double delay_s = scroller()->scrollerProperties()
                                   .scrollMetric(QScrollerProperties::MousePressEventDelay)
                                   .toDouble();
        hold.start(static_cast<int>(delay_s * 1000));
        return true;
      }
    }
    // No list here has anything to scroll: the finger is the widgets' alone.
    finger = {};
    return false;
  }

  // A widget gets the second touch of a double click as this event in
  // place of its press.
  bool double_click(QWidget* widget, const QMouseEvent* mouse) {
    if (!finger.viewport) return press(widget, mouse);
    if (finger.scroller_has_it) return true;
    if (finger.held.empty()) return false;
    finger.held.emplace_back(mouse->clone());
    return true;
  }

  bool move(const QMouseEvent* mouse) {
    if (!finger.viewport || !(mouse->buttons() & Qt::LeftButton)) return false;
    if (finger.scroller_has_it) {
      feed(QScroller::InputMove, mouse);
      return true;
    }
    if (feed(QScroller::InputMove, mouse)) take_from_widget();
    // Until the widget has the press, the moves are the scroller's alone.
    return finger.scroller_has_it || !finger.held.empty();
  }

  bool release(const QMouseEvent* mouse) {
    if (!finger.viewport || mouse->button() != Qt::LeftButton) return false;
    if (feed(QScroller::InputRelease, mouse)) take_from_widget();
    const bool taken = finger.scroller_has_it;
    if (!taken) hand_on();  // a tap: the widget gets its press, then this release
    finger = {};
    return taken;
  }

  // The widget gets the press it was kept from, as the screen gave it.
  void hand_on() {
    hold.stop();
    std::vector<std::unique_ptr<QEvent>> held = std::move(finger.held);
    finger.held.clear();
    for (const auto& event : held)
      if (finger.touched) QCoreApplication::sendEvent(finger.touched, event.get());
  }

  // The scroller has the finger from now on.
  void take_from_widget() {
    if (finger.scroller_has_it) return;
    finger.scroller_has_it = true;
    if (!finger.held.empty()) {
      drop_held();
      return;
    }
    // The widget had the press: it sees the touch end outside it, as a
    // finger slid off it, so no tap acts.
    if (!finger.touched) return;
    const QPointF away(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
    QMouseEvent ending(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(finger.touched, &ending);
  }

  void drop_held() {
    hold.stop();
    finger.held.clear();
  }
  void drop_finger() {
    drop_held();
    finger = {};
  }

  QList<QPointer<QWidget>> viewports;
  Finger finger;
  QTimer hold;
};

}  // namespace

void enable_kinetic_scrolling(QWidget* viewport, const KineticSettings& settings) {
  QScroller* scroller = QScroller::scroller(viewport);
  QScrollerProperties properties = scroller->scrollerProperties();
  const auto set = [&properties](QScrollerProperties::ScrollMetric metric, double value) {
    if (value >= 0) properties.setScrollMetric(metric, value);
  };
  set(QScrollerProperties::DecelerationFactor, settings.deceleration_factor);
  set(QScrollerProperties::MaximumVelocity, settings.maximum_velocity);
  set(QScrollerProperties::DragStartDistance, settings.drag_start_distance);
  set(QScrollerProperties::AcceleratingFlickSpeedupFactor, settings.flick_speedup_factor);
  scroller->setScrollerProperties(properties);
  FingerArbiter& arbiter = FingerArbiter::instance();
  qApp->removeEventFilter(&arbiter);
  // Installed last, so it sees a finger's events before any other filter.
  qApp->installEventFilter(&arbiter);
  arbiter.watch(viewport);
}

bool scrolls_with_finger(const QWidget* viewport) {
  return viewport && QScroller::hasScroller(const_cast<QWidget*>(viewport)) &&
         FingerArbiter::instance().watches(viewport);
}

void enable_finger_scrolling(QAbstractScrollArea* area) {
  enable_kinetic_scrolling(area->viewport(), {.deceleration_factor = kTileListDeceleration});
  QScroller* scroller = QScroller::scroller(area->viewport());
  QScrollerProperties properties = scroller->scrollerProperties();
  const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
  properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
  properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
  scroller->setScrollerProperties(properties);
}
