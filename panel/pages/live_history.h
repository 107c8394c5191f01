// The last minute of every live sensor, as the live replies brought it.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <deque>

struct LiveSample {
  qint64 at_ms;   // wall clock
  double value;
  bool valid;     // false: the agent had no value ("--"), a gap in the plot
};

class LiveHistory {
 public:
  static constexpr qint64 WINDOW_MS = 60000;
  // A pass takes at least 100 ms per sensor; the bound keeps a misbehaving
  // sender from growing the history without end.
  static constexpr int MAX_SAMPLES = 1200;

  void add(const QString& name, qint64 at_ms, double value, bool valid);
  // Samples of the last WINDOW_MS before now_ms, oldest first.
  QList<LiveSample> samples(const QString& name, qint64 now_ms) const;
  void clear() { series.clear(); }

 private:
  QHash<QString, std::deque<LiveSample>> series;
};
