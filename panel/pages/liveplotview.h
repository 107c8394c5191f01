// Covers the live page with one sensor's plot of the last 60 s until closed.
#pragma once

#include <QPointer>
#include <QWidget>

class LiveHistory;
class LivePlot;
class QLabel;
class QPushButton;
class QTimer;

class LivePlotView : public QWidget {
  Q_OBJECT

 public:
  LivePlotView(const LiveHistory* history, const QString& name, const QString& title,
               const QString& unit, QWidget* parent = nullptr);

  void attach_to(QWidget* page);
  // A live reply came: the plot and the latest value are redrawn.
  void refresh(const QString& latest_text);

  const QString name;
  LivePlot* plot = nullptr;
  QLabel* title_label = nullptr;
  QLabel* latest_label = nullptr;
  QPushButton* close_button = nullptr;

 public slots:
  void close_view();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> covered;
  QString unit;
  QTimer* tick = nullptr;
};
