// What the live page keeps over time: each sensor's last minute (a touch on
// its tile shows it as a plot) and the recording of live values to a CSV
// file under the configuration folder (the Record button).
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "panel/pages/live_history.h"
#include "panel/pages/live_recorder.h"

class LivePlotView;
class QLabel;
class QPushButton;
class QWidget;

class LiveTrends : public QObject {
  Q_OBJECT

 public:
  LiveTrends(QWidget* live_page, QObject* parent);

  // The page is built again: a running recording ends (its columns go), the
  // plot closes, the tiles are forgotten.
  void begin_build();
  // A tile of the new build; a touch on it opens its plot.
  void watch_tile(QWidget* tile, const QString& name, const QString& title, const QString& unit);
  // The Record button and its status line under the tiles.
  void add_controls();
  // A live reply's DATA.
  void on_values(const QVariantMap& values);
  void open_plot(const QString& name);
  void toggle_recording();
  // The live page was left: a running recording ends, and the user is told
  // so and where the file is, in a box over the page now shown.
  void end_recording_on_leave();

  // Why a recording cannot start now (no vehicle, no values); empty when it can.
  std::function<QString()> recording_refusal;
  // What the last recording that ended by itself or by leaving said.
  QString last_end_text;

  // Recordings go here (the configuration folder's "recordings").
  static QString recordings_dir();

  LiveHistory history;
  LiveRecorder recorder;
  QPointer<LivePlotView> plot_view;
  QPointer<QPushButton> record_button;
  QPointer<QLabel> record_status;
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tile {
    QPointer<QWidget> widget;
    QString name, title, unit;
  };
  void show_status(const QString& text);
  // Stops the recording; the text saying how many rows went where.
  QString finish_recording();
  QList<RecordedColumn> columns() const;
  QWidget* page;
  QList<Tile> tiles;
  QPoint press_at;
};
