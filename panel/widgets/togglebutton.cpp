#include "panel/widgets/togglebutton.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {
constexpr int kKnobMargin = 3;         // px between knob and track ends
constexpr int kAnimationMs = 300;
const QColor kTrackOn(0, 200, 0);
const QColor kTrackOff(180, 180, 180);
// A switch that cannot be touched is drawn faded: pale track, greyed knob.
const QColor kTrackOnDisabled(160, 214, 160);
const QColor kTrackOffDisabled(218, 218, 218);
const QColor kKnobDisabled(240, 240, 240);
}  // namespace

ToggleButton::ToggleButton(QWidget* parent)
    : QWidget(parent), animation(new QPropertyAnimation(this, "circle_position", this)) {
  setFixedSize(60, 25);
  animation->setEasingCurve(QEasingCurve::OutBounce);
  animation->setDuration(kAnimationMs);
}

int ToggleButton::knob_position(bool checked) const {
  return checked ? width() - height() + kKnobMargin : kKnobMargin;
}

void ToggleButton::set_circle_position(int position) {
  _circle_position = position;
  update();
}

void ToggleButton::start_animation() {
  animation->stop();
  animation->setStartValue(_circle_position);
  animation->setEndValue(knob_position(_checked));
  animation->start();
}

void ToggleButton::setChecked(bool value) {
  if (value != _checked) {
    _checked = value;
    start_animation();
    return;
  }
  animation->stop();
  set_circle_position(knob_position(_checked));
}

void ToggleButton::set_press_handler(std::function<void(QMouseEvent*)> handler) {
  press_handler = std::move(handler);
}

void ToggleButton::mousePressEvent(QMouseEvent* event) {
  if (press_handler) {
    press_handler(event);
    return;
  }
  _checked = !_checked;
  start_animation();
  // The default handling leaves the press unaccepted, so the parent gets it too.
  QWidget::mousePressEvent(event);
}

void ToggleButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const qreal corner = height() / 2.0;
  const bool enabled = isEnabled();
  if (enabled)
    painter.setBrush(_checked ? kTrackOn : kTrackOff);
  else
    painter.setBrush(_checked ? kTrackOnDisabled : kTrackOffDisabled);
  painter.drawRoundedRect(QRectF(0, 0, width(), height()), corner, corner);
  painter.setBrush(enabled ? QColor(Qt::white) : kKnobDisabled);
  const int side = height() - 2 * kKnobMargin;
  painter.drawEllipse(_circle_position, kKnobMargin, side, side);
}
