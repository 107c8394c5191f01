#include "x_finger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>

// Xlib's headers define macros (Bool, Status, None) that clash with Qt's
// names: they come after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// How long the events of one action may take to come back beyond their own
// timing: the server and the application may both be busy.
constexpr std::chrono::milliseconds kArrivalBound{5000};
// A touch lasts this long before the finger lifts, unless the action needs
// it shorter.
constexpr std::chrono::milliseconds kTapHold{40};
constexpr unsigned int kTouchButton = 1;  // the touch screen's left button

// Counts the lifts the application takes from the window system: Qt hands
// each to its window first, once, whatever the X devices that reported it.
class ReleaseCounter : public QObject {
 public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && event->spontaneous() &&
        receiver->isWindowType()) {
      ++released;
      if (waiting && released >= awaited) waiting->quit();
    }
    return false;  // the application handles the event as always
  }

  int released = 0;
  QEventLoop* waiting = nullptr;
  int awaited = 0;
};

}  // namespace

struct XFinger::Display {
  ::Display* display = nullptr;
  std::unique_ptr<ReleaseCounter> counter;

  void move(QPoint point, std::chrono::milliseconds after) {
    XTestFakeMotionEvent(display, -1, point.x(), point.y(), static_cast<unsigned long>(after.count()));
  }
  void button(bool down, std::chrono::milliseconds after) {
    XTestFakeButtonEvent(display, kTouchButton, down ? True : False,
                         static_cast<unsigned long>(after.count()));
  }

  // Sends what was queued (the server keeps each event's delay, one after the
  // other) and runs the event loop until `releases` more lifts have arrived.
  bool deliver(int releases, std::chrono::milliseconds timing) {
    const int target = counter->released + releases;
    XFlush(display);
    if (counter->released >= target) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timing + kArrivalBound);
    counter->waiting = &loop;
    counter->awaited = target;
    loop.exec();
    counter->waiting = nullptr;
    // The last lift reaches its widget once its window's handling ends; what
    // that queued (the widgets' answers) is handled before the caller looks.
    QCoreApplication::processEvents();
    return counter->released >= target;
  }
};

XFinger::XFinger() : x(std::make_unique<Display>()) {
  x->display = XOpenDisplay(nullptr);
  if (!x->display) return;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x->display, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(x->display);
    x->display = nullptr;
    return;
  }
  x->counter = std::make_unique<ReleaseCounter>();
  QCoreApplication::instance()->installEventFilter(x->counter.get());
}

XFinger::~XFinger() {
  if (!x->display) return;
  if (QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(x->counter.get());
  XCloseDisplay(x->display);
}

bool XFinger::ok() const { return x->display != nullptr; }

QPoint XFinger::at(const QWidget* widget, QPoint local) { return widget->mapToGlobal(local); }

QPoint XFinger::at(const QWidget* widget) { return at(widget, widget->rect().center()); }

bool XFinger::tap(QPoint screen) {
  if (!ok()) return false;
  x->move(screen, {});
  x->button(true, {});
  x->button(false, kTapHold);
  return x->deliver(1, kTapHold);
}

bool XFinger::double_tap(QPoint screen, std::chrono::milliseconds interval) {
  if (!ok()) return false;
  const auto hold = std::min(kTapHold, interval / 2);
  x->move(screen, {});
  x->button(true, {});
  x->button(false, hold);
  x->button(true, interval - hold);
  x->button(false, hold);
  return x->deliver(2, interval + hold);
}

bool XFinger::drag(QPoint from, QPoint to, std::chrono::milliseconds duration, int steps) {
  if (!ok()) return false;
  steps = std::max(steps, 1);
  const auto step_time = duration / steps;
  x->move(from, {});
  x->button(true, {});
  for (int i = 1; i <= steps; ++i)
    x->move(from + (to - from) * i / steps, step_time);
  x->button(false, {});
  return x->deliver(1, duration);
}
