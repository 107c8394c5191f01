#include "panel/widgets/kinetic_scrolling.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QVariant>

namespace {
// A flick of the tile lists slows down as on a phone.
constexpr double kTileListDeceleration = 0.05;
}  // namespace

void enable_kinetic_scrolling(QWidget* viewport, const KineticSettings& settings) {
  QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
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
