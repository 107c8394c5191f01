#include "panel/pages/live_trends.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <iostream>

#include "panel/pages/configs_location.h"
#include "panel/pages/live_value_text.h"
#include "panel/pages/liveplotview.h"
#include "panel/pages/page_styles.h"
#include "panel/widgets/notice_box.h"
#include "panel/widgets/touch_sizes.h"

namespace {

constexpr int TAP_SLOP_PX = 16;  // farther than this between press and release is a drag

const QString RECORD = QStringLiteral("Record");
const QString STOP_RECORDING = QStringLiteral("Stop recording");

bool is_number(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
      return true;
    default:
      return false;
  }
}

}  // namespace

LiveTrends::LiveTrends(QWidget* live_page, QObject* parent) : QObject(parent), page(live_page) {
  connect(&recorder, &LiveRecorder::stopped, this, [this](const QString& reason) {
    if (record_button) record_button->setText(RECORD);
    show_status(reason + QStringLiteral(": ") + recorder.path());
  });
}

QString LiveTrends::recordings_dir() { return configs_dir() + QStringLiteral("/recordings"); }

void LiveTrends::begin_build() {
  // The new build's status line says it (add_controls).
  if (recorder.recording())
    last_end_text = QStringLiteral("Recording ended as the page was built again. ") + finish_recording();
  if (plot_view) plot_view->close_view();
  tiles.clear();
}

void LiveTrends::watch_tile(QWidget* tile, const QString& name, const QString& title, const QString& unit) {
  tiles.append({tile, name, title, unit});
  tile->installEventFilter(this);
}

void LiveTrends::add_controls() {
  auto* layout = qobject_cast<QBoxLayout*>(page->layout());
  if (layout == nullptr) return;
  auto* row = new QHBoxLayout;
  row->setContentsMargins(20, 0, 20, 10);
  record_status = new QLabel(page);
  record_status->setObjectName(QStringLiteral("record_status"));
  record_status->setTextFormat(Qt::PlainText);
  record_status->setStyleSheet(QStringLiteral("color: black; font-size: 14px;"));
  record_status->setWordWrap(true);
  record_button = new QPushButton(RECORD, page);
  record_button->setObjectName(QStringLiteral("record_button"));
  record_button->setFixedSize(160, kTouchTargetHeight);
  record_button->setStyleSheet(btnstyle);
  record_status->setText(last_end_text);
  row->addWidget(record_status, 1);
  row->addWidget(record_button);
  layout->addLayout(row);
  connect(record_button, &QPushButton::clicked, this, &LiveTrends::toggle_recording);
}

bool LiveTrends::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    press_at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - press_at;
    if (moved.manhattanLength() <= TAP_SLOP_PX)
      for (const Tile& tile : tiles)
        if (tile.widget == watched) open_plot(tile.name);
  }
  return QObject::eventFilter(watched, event);
}

void LiveTrends::open_plot(const QString& name) {
  for (const Tile& tile : tiles) {
    if (tile.name != name) continue;
    if (plot_view) plot_view->close_view();
    plot_view = new LivePlotView(&history, tile.name, tile.title, tile.unit);
    plot_view->attach_to(page);
    std::cout << "[DynamicLivePage] Plot of " << name.toStdString() << std::endl;
    return;
  }
}

QList<RecordedColumn> LiveTrends::columns() const {
  QList<RecordedColumn> out;
  QSet<QString> seen;  // a sensor shown twice is one column
  for (const Tile& tile : tiles)
    if (!seen.contains(tile.name)) {
      seen.insert(tile.name);
      out.append({tile.name, tile.unit});
    }
  return out;
}

void LiveTrends::on_values(const QVariantMap& values) {
  const QDateTime now = clock();
  QSet<QString> added;
  for (const Tile& tile : tiles) {
    if (added.contains(tile.name)) continue;
    added.insert(tile.name);
    const QVariant value = values.value(tile.name);
    history.add(tile.name, now.toMSecsSinceEpoch(), is_number(value) ? value.toDouble() : 0.0, is_number(value));
  }
  // An error status ("NORES") is a gap in the plot, not a row of nothing.
  if (!values.contains(QStringLiteral("msg"))) recorder.add_row(now, values);
  if (plot_view) plot_view->refresh(live_value_text(values.value(plot_view->name)));
}

void LiveTrends::show_status(const QString& text) {
  if (record_status) record_status->setText(text);
  std::cout << "[DynamicLivePage] " << text.toStdString() << std::endl;
}

QString LiveTrends::finish_recording() {
  recorder.stop();
  if (record_button) record_button->setText(RECORD);
  return QStringLiteral("Saved %1 rows to %2").arg(recorder.rows()).arg(recorder.path());
}

void LiveTrends::end_recording_on_leave() {
  if (!recorder.recording()) return;
  last_end_text = QStringLiteral("Recording ended as the live page was left. ") + finish_recording();
  show_status(last_end_text);
  show_notice_box(page, QStringLiteral("Recording Ended"), last_end_text);
}

void LiveTrends::toggle_recording() {
  if (recorder.recording()) {
    show_status(finish_recording());
    return;
  }
  if (recording_refusal) {
    const QString why = recording_refusal();
    if (!why.isEmpty()) {
      show_status(QStringLiteral("Not recording: ") + why);
      return;
    }
  }
  last_end_text.clear();
  if (!recorder.start(recordings_dir(), columns(), clock())) {
    show_status(recorder.error());
    return;
  }
  if (record_button) record_button->setText(STOP_RECORDING);
  show_status(QStringLiteral("Recording to ") + recorder.path());
}
