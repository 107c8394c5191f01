// A finger on the X display that the test's own Qt application (platform
// xcb) shows its windows on. Its touches go to the X server through XTest and
// come back as the touch screen's driver delivers them, the left button at
// the touched point, so Qt, its gesture recognisers and scrollers and the
// widgets handle them exactly as they handle a real finger.
//
// Every action returns once the application has received all of its events
// (a bounded wait on their arrival, never a sleep), and false when they did
// not arrive within a few seconds. Points are screen coordinates; at() turns
// a point of a widget into one.
#pragma once

#include <QPoint>
#include <chrono>
#include <memory>

class QWidget;

class XFinger {
 public:
  // Connects to the display of $DISPLAY; ok() says whether it and XTest are
  // there. Construct it after the QApplication.
  XFinger();
  ~XFinger();
  XFinger(const XFinger&) = delete;
  XFinger& operator=(const XFinger&) = delete;

  bool ok() const;

  // The screen point of `local` in `widget`; without `local`, its centre.
  static QPoint at(const QWidget* widget, QPoint local);
  static QPoint at(const QWidget* widget);

  // Down and up at one point.
  bool tap(QPoint screen);
  // Two taps at one point, the second touching down `interval` after the first.
  bool double_tap(QPoint screen, std::chrono::milliseconds interval);
  // Down at `from`, moved in even steps to `to` over `duration`, up there.
  bool drag(QPoint from, QPoint to, std::chrono::milliseconds duration, int steps = 12);

 private:
  struct Display;
  std::unique_ptr<Display> x;
};
