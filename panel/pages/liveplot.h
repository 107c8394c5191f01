// A sensor's last minute as a line: time across (60 s ago to now), the value
// up, scaled to the values shown; no value from the agent breaks the line.
#pragma once

#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>
#include <functional>

#include "panel/pages/live_history.h"

class LivePlot : public QWidget {
  Q_OBJECT

 public:
  explicit LivePlot(QWidget* parent = nullptr);

  void set_series(const LiveHistory* history, const QString& name, const QString& unit);
  // The wall clock; tests give their own.
  void set_clock(std::function<qint64()> now_ms) { clock = std::move(now_ms); }

  // The value range drawn: the samples' smallest and largest, widened so a
  // flat line sits in the middle. False when there is no valid sample.
  bool value_range(double* low, double* high) const;
  // The line's pieces in widget coordinates inside `area`, split at gaps.
  QList<QPolygonF> segments(const QRectF& area) const;
  // Where the line is drawn.
  QRectF plot_area() const;

  QSize sizeHint() const override { return {640, 320}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<LiveSample> visible() const;
  const LiveHistory* history = nullptr;
  QString name;
  QString unit;
  std::function<qint64()> clock;
};
