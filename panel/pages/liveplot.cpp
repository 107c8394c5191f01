#include "panel/pages/liveplot.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double LEFT_MARGIN = 70;    // room for the value labels
constexpr double RIGHT_MARGIN = 16;
constexpr double TOP_MARGIN = 14;
constexpr double BOTTOM_MARGIN = 28;  // room for the time labels
constexpr double FLAT_SPREAD = 1.0;   // a flat line gets +-1 around it
constexpr double HEADROOM = 0.05;     // of the range, above and below
const QColor LINE_COLOUR(0, 128, 128);
const QColor GRID_COLOUR(200, 200, 200);

// As many decimals as the range shown needs.
QString number(double value, double span) {
  const int decimals = span >= 100 ? 0 : span >= 1 ? 1 : 2;
  return QString::number(value, 'f', decimals);
}

}  // namespace

LivePlot::LivePlot(QWidget* parent)
    : QWidget(parent), clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {
  setObjectName(QStringLiteral("live_plot"));
  setMinimumSize(320, 200);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LivePlot::set_series(const LiveHistory* source, const QString& sensor, const QString& sensor_unit) {
  history = source;
  name = sensor;
  unit = sensor_unit;
  update();
}

QList<LiveSample> LivePlot::visible() const {
  return history ? history->samples(name, clock()) : QList<LiveSample>();
}

bool LivePlot::value_range(double* low, double* high) const {
  bool any = false;
  for (const LiveSample& s : visible()) {
    if (!s.valid || !std::isfinite(s.value)) continue;
    *low = any ? std::min(*low, s.value) : s.value;
    *high = any ? std::max(*high, s.value) : s.value;
    any = true;
  }
  if (!any) return false;
  if (*high - *low < 1e-9) {
    *low -= FLAT_SPREAD;
    *high += FLAT_SPREAD;
  } else {
    const double room = (*high - *low) * HEADROOM;
    *low -= room;
    *high += room;
  }
  return true;
}

QRectF LivePlot::plot_area() const {
  return QRectF(LEFT_MARGIN, TOP_MARGIN, std::max(1.0, width() - LEFT_MARGIN - RIGHT_MARGIN),
                std::max(1.0, height() - TOP_MARGIN - BOTTOM_MARGIN));
}

QList<QPolygonF> LivePlot::segments(const QRectF& area) const {
  QList<QPolygonF> pieces;
  double low = 0, high = 0;
  if (!value_range(&low, &high)) return pieces;
  const qint64 now = clock();
  const double start = static_cast<double>(now - LiveHistory::WINDOW_MS);
  QPolygonF current;
  for (const LiveSample& s : visible()) {
    if (!s.valid || !std::isfinite(s.value)) {
      if (!current.isEmpty()) pieces.append(current);
      current.clear();
      continue;
    }
    const double x = area.left() + (s.at_ms - start) / LiveHistory::WINDOW_MS * area.width();
    const double y = area.bottom() - (s.value - low) / (high - low) * area.height();
    current.append(QPointF(x, y));
  }
  if (!current.isEmpty()) pieces.append(current);
  return pieces;
}

void LivePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), Qt::white);
  const QRectF area = plot_area();
  painter.setPen(QPen(GRID_COLOUR, 1));
  for (int i = 0; i <= 6; ++i) {  // one line every 10 s
    const double x = area.left() + area.width() * i / 6;
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  painter.drawRect(area);
  painter.setPen(Qt::black);
  const QFontMetricsF metrics(painter.font());
  painter.drawText(QPointF(area.left(), height() - 8), QStringLiteral("-60 s"));
  const QString now_text = QStringLiteral("now");
  painter.drawText(QPointF(area.right() - metrics.horizontalAdvance(now_text), height() - 8), now_text);

  double low = 0, high = 0;
  if (!value_range(&low, &high)) {
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("No values yet"));
    return;
  }
  painter.drawText(QRectF(0, area.top() - 6, LEFT_MARGIN - 6, 20), Qt::AlignRight | Qt::AlignTop,
                   number(high, high - low));
  painter.drawText(QRectF(0, area.bottom() - 14, LEFT_MARGIN - 6, 20), Qt::AlignRight | Qt::AlignTop,
                   number(low, high - low));
  painter.setPen(QPen(LINE_COLOUR, 2.5));
  for (const QPolygonF& piece : segments(area)) {
    if (piece.size() == 1)
      painter.drawEllipse(piece.first(), 2.5, 2.5);
    else
      painter.drawPolyline(piece);
  }
}
