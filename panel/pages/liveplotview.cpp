#include "panel/pages/liveplotview.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "panel/pages/liveplot.h"
#include "panel/pages/page_styles.h"
#include "panel/widgets/touch_sizes.h"

namespace {
constexpr int REDRAW_MS = 1000;  // the time axis moves on between replies
}

LivePlotView::LivePlotView(const LiveHistory* history, const QString& sensor, const QString& title,
                           const QString& sensor_unit, QWidget* parent)
    : PageCover(parent), name(sensor), unit(sensor_unit) {
  setObjectName(QStringLiteral("LivePlotView"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#LivePlotView { background-color: rgba(0, 0, 0, 180); }"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(40, 30, 40, 30);
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("plot_frame"));
  frame->setStyleSheet(QStringLiteral("QFrame#plot_frame { background-color: white; border-radius: 16px; }"));
  outer->addWidget(frame);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(16, 16, 16, 16);

  title_label = new QLabel(unit.isEmpty() ? title + QStringLiteral(": last 60 s")
                                          : QStringLiteral("%1 [%2]: last 60 s").arg(title, unit),
                           frame);
  title_label->setTextFormat(Qt::PlainText);
  title_label->setStyleSheet(QStringLiteral("color: #006666; font-size: 20px; font-weight: bold;"));
  layout->addWidget(title_label);
  latest_label = new QLabel(QStringLiteral("--"), frame);
  latest_label->setTextFormat(Qt::PlainText);
  latest_label->setStyleSheet(QStringLiteral("color: black; font-size: 18px;"));
  layout->addWidget(latest_label);

  plot = new LivePlot(frame);
  plot->set_series(history, name, unit);
  layout->addWidget(plot, 1);

  close_button = new QPushButton(QStringLiteral("Close"), frame);
  close_button->setFixedSize(140, kTouchTargetHeight);
  close_button->setStyleSheet(btnstyle);
  layout->addWidget(close_button, 0, Qt::AlignCenter);
  connect(close_button, &QPushButton::clicked, this, &LivePlotView::close_view);

  tick = new QTimer(this);
  tick->setInterval(REDRAW_MS);
  connect(tick, &QTimer::timeout, plot, qOverload<>(&QWidget::update));
  tick->start();
}

void LivePlotView::refresh(const QString& latest_text) {
  latest_label->setText(unit.isEmpty() ? latest_text : latest_text + QLatin1Char(' ') + unit);
  plot->update();
}

void LivePlotView::close_view() {
  tick->stop();
  PageCover::close_view();
}
