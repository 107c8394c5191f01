#include "panel/widgets/dotspinner.h"

#include <QPainter>
#include <QTimer>
#include <cmath>
#include <numbers>

namespace {
constexpr int kDefaultFps = 60;
constexpr int kFullTurn = 360;
constexpr int kOpaque = 255;
constexpr int kFrameAroundRing = 80;  // room around the ring, px
}  // namespace

DotSpinner::DotSpinner(QWidget* parent, int dots, int ring_radius, int dot_size)
    : QWidget(parent),
      dot_count(dots),
      radius(ring_radius),
      dot_radius(dot_size),
      timer(new QTimer(this)) {
  setFixedSize(2 * radius + kFrameAroundRing, 2 * radius + kFrameAroundRing);
  connect(timer, &QTimer::timeout, this, &DotSpinner::update_spinner);
}

void DotSpinner::start(int fps) {
  if (fps <= 0) fps = kDefaultFps;
  timer->start(1000 / fps);
}

void DotSpinner::stop() { timer->stop(); }

void DotSpinner::update_spinner() {
  angle = (angle + speed) % kFullTurn;
  update();
}

void DotSpinner::paintEvent(QPaintEvent*) {
  if (dot_count <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const int cx = width() / 2;
  const int cy = height() / 2;
  for (int i = 0; i < dot_count; ++i) {
    const double direction =
        std::fmod(angle + double(kFullTurn) / dot_count * i, double(kFullTurn));
    const double radians = direction * std::numbers::pi / 180.0;
    const int alpha = kOpaque * (i + 1) / dot_count;
    const int x = int(cx + radius * std::cos(radians) - dot_radius);
    const int y = int(cy + radius * std::sin(radians) - dot_radius);
    painter.setBrush(QColor(0, 0, 0, alpha));
    painter.drawEllipse(x, y, 2 * dot_radius, 2 * dot_radius);
  }
}
