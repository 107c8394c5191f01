#include "panel/pages/readinessview.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "panel/pages/page_styles.h"
#include "panel/widgets/touch_sizes.h"

namespace {

constexpr int FRAME_MARGIN = 16;
constexpr int ROW_SPACING = 6;
constexpr int BUTTON_WIDTH = 140;

const char* const READY_COLOUR = "#1b7f3a";
const char* const NOT_READY_COLOUR = "#c0392b";
const char* const UNSUPPORTED_COLOUR = "#7f8c8d";

QLabel* plain_label(const QString& text, QWidget* parent, const QString& style) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(style);
  return label;
}

QString mark_style(const QString& state) {
  const char* colour = state == QLatin1String("complete")     ? READY_COLOUR
                       : state == QLatin1String("incomplete") ? NOT_READY_COLOUR
                                                              : UNSUPPORTED_COLOUR;
  return QStringLiteral("color: %1; font-size: 16px; font-weight: bold;").arg(QLatin1String(colour));
}

QString counter(const QString& value, const char* unit) {
  return value == QLatin1String("--") || value.isEmpty() ? QStringLiteral("--")
                                                         : value + QLatin1Char(' ') + QLatin1String(unit);
}

}  // namespace

ReadinessView::ReadinessView(QWidget* parent) : PageCover(parent) {
  setObjectName(QStringLiteral("ReadinessView"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#ReadinessView { background-color: rgba(0, 0, 0, 180); }"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(40, 20, 40, 20);

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("readiness_frame"));
  frame->setStyleSheet(QStringLiteral(
      "QFrame#readiness_frame { background-color: white; border-radius: 16px; }"));
  outer->addWidget(frame);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN);
  layout->setSpacing(8);

  layout->addWidget(plain_label(QStringLiteral("Readiness"), frame,
                                QStringLiteral("color: #006666; font-size: 22px; font-weight: bold;")));
  lamp_label = plain_label(QString(), frame, QStringLiteral("color: black; font-size: 18px; font-weight: bold;"));
  lamp_label->setObjectName(QStringLiteral("readiness_lamp"));
  layout->addWidget(lamp_label);

  auto* scroll = new QScrollArea(frame);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows = new QWidget;
  rows->setObjectName(QStringLiteral("readiness_rows"));
  rows->setStyleSheet(QStringLiteral("QWidget#readiness_rows { background: white; }"));
  rows_layout = new QGridLayout(rows);
  rows_layout->setVerticalSpacing(ROW_SPACING);
  rows_layout->setAlignment(Qt::AlignTop);
  scroll->setWidget(rows);
  layout->addWidget(scroll, 1);

  counters_label = plain_label(QString(), frame, QStringLiteral("color: black; font-size: 15px;"));
  counters_label->setObjectName(QStringLiteral("readiness_counters"));
  counters_label->setWordWrap(true);
  layout->addWidget(counters_label);
  inspection_label = plain_label(QString(), frame, QString());
  inspection_label->setObjectName(QStringLiteral("readiness_line"));
  layout->addWidget(inspection_label);
  rule_label = plain_label(QString(), frame, QStringLiteral("color: #555; font-size: 13px;"));
  rule_label->setObjectName(QStringLiteral("readiness_rule"));
  rule_label->setWordWrap(true);
  layout->addWidget(rule_label);

  auto* buttons = new QHBoxLayout;
  buttons->setAlignment(Qt::AlignCenter);
  buttons->setSpacing(30);
  refresh_button = new QPushButton(QStringLiteral("Refresh"), frame);
  close_button = new QPushButton(QStringLiteral("Close"), frame);
  for (QPushButton* button : {refresh_button, close_button}) {
    button->setFixedSize(BUTTON_WIDTH, kTouchTargetHeight);
    button->setStyleSheet(btnstyle);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  connect(refresh_button, &QPushButton::clicked, this, &ReadinessView::refresh_requested);
  connect(close_button, &QPushButton::clicked, this, &ReadinessView::close_view);
  show_reading();
}

void ReadinessView::show_reading() {
  lamp_label->setText(QStringLiteral("Reading the monitors..."));
  refresh_button->setEnabled(false);
}

void ReadinessView::fill_rows(const ReadinessSummary& summary) {
  while (QLayoutItem* item = rows_layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QString head = QStringLiteral("color: #333; font-size: 14px; font-weight: bold;");
  rows_layout->addWidget(plain_label(QStringLiteral("Monitor"), rows, head), 0, 0);
  rows_layout->addWidget(plain_label(QStringLiteral("Since codes cleared"), rows, head), 0, 1);
  rows_layout->addWidget(plain_label(QStringLiteral("This drive cycle"), rows, head), 0, 2);
  int row = 1;
  for (const MonitorReadiness& monitor : summary.monitors) {
    rows_layout->addWidget(plain_label(monitor_display_name(monitor.id), rows,
                                       QStringLiteral("color: black; font-size: 16px;")),
                           row, 0);
    auto* cleared = plain_label(readiness_mark(monitor.since_clear), rows, mark_style(monitor.since_clear));
    cleared->setObjectName(QStringLiteral("mark_%1_CLR").arg(monitor.id));
    rows_layout->addWidget(cleared, row, 1);
    auto* cycle = plain_label(readiness_mark(monitor.this_cycle), rows, mark_style(monitor.this_cycle));
    cycle->setObjectName(QStringLiteral("mark_%1_DRV").arg(monitor.id));
    rows_layout->addWidget(cycle, row, 2);
    ++row;
  }
}

void ReadinessView::show_summary(const ReadinessSummary& summary, int model_year) {
  refresh_button->setEnabled(true);
  if (!summary.valid) {
    lamp_label->setText(QStringLiteral("No response from ECU"));
    fill_rows(summary);
    counters_label->clear();
    inspection_label->setText(inspection_line(summary, model_year));
    inspection_label->setStyleSheet(QStringLiteral("color: black; font-size: 18px; font-weight: bold;"));
    rule_label->clear();
    return;
  }
  lamp_label->setText(QStringLiteral("Check-engine lamp: %1    Stored emission codes: %2")
                          .arg(summary.mil_on ? QStringLiteral("ON") : QStringLiteral("OFF"))
                          .arg(summary.dtc_count));
  fill_rows(summary);
  counters_label->setText(
      QStringLiteral("With the lamp on: %1, %2    Since codes cleared: %3, %4")
          .arg(counter(summary.distance_with_mil, "km"), counter(summary.minutes_with_mil, "min"),
               counter(summary.distance_since_clear, "km"), counter(summary.minutes_since_clear, "min")));
  const QString line = inspection_line(summary, model_year);
  const bool ready = line == QLatin1String("Ready for inspection");
  inspection_label->setText(line);
  inspection_label->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;")
                                      .arg(QLatin1String(ready ? READY_COLOUR : NOT_READY_COLOUR)));
  const int allowed = incomplete_monitors_allowed(model_year);
  rule_label->setText(
      model_year > 0
          ? QStringLiteral("Model year %1 (from the VIN): at most %2 monitor%3 not complete.")
                .arg(model_year)
                .arg(allowed)
                .arg(allowed == 1 ? QString() : QStringLiteral("s"))
          : QStringLiteral("Model year not known: at most 1 monitor not complete (model years 2001 and later)."));
}
