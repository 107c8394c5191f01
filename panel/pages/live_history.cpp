#include "panel/pages/live_history.h"

void LiveHistory::add(const QString& name, qint64 at_ms, double value, bool valid) {
  std::deque<LiveSample>& samples = series[name];
  samples.push_back({at_ms, value, valid});
  while (!samples.empty() &&
         (samples.size() > static_cast<size_t>(MAX_SAMPLES) || samples.front().at_ms < at_ms - WINDOW_MS))
    samples.pop_front();
}

QList<LiveSample> LiveHistory::samples(const QString& name, qint64 now_ms) const {
  QList<LiveSample> out;
  const auto found = series.constFind(name);
  if (found == series.cend()) return out;
  for (const LiveSample& sample : *found)
    if (sample.at_ms >= now_ms - WINDOW_MS && sample.at_ms <= now_ms) out.append(sample);
  return out;
}
