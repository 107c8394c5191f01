// Covers the live page with one sensor's plot of the last 60 s until closed.
#pragma once

#include "panel/pages/pagecover.h"

class LiveHistory;
class LivePlot;
class QLabel;
class QPushButton;
class QTimer;

class LivePlotView : public PageCover {
  Q_OBJECT

 public:
  LivePlotView(const LiveHistory* history, const QString& name, const QString& title,
               const QString& unit, QWidget* parent = nullptr);

  // A live reply came: the plot and the latest value are redrawn.
  void refresh(const QString& latest_text);

  const QString name;
  LivePlot* plot = nullptr;
  QLabel* title_label = nullptr;
  QLabel* latest_label = nullptr;
  QPushButton* close_button = nullptr;

 public slots:
  void close_view() override;

 private:
  QString unit;
  QTimer* tick = nullptr;
};
