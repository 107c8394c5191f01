// The Readiness view, opened from the DTC page: the lamp, every monitor with
// its ready / not ready / not supported marks since the codes were cleared
// and this drive cycle, the distance and time counters, and whether the
// vehicle is ready for inspection.
#pragma once

#include "panel/pages/pagecover.h"
#include "panel/pages/readiness_summary.h"

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;

class ReadinessView : public PageCover {
  Q_OBJECT

 public:
  explicit ReadinessView(QWidget* parent = nullptr);

  // Shows the summary; the model year (0: not known) chooses the rule.
  void show_summary(const ReadinessSummary& summary, int model_year);
  // While a fresh reading is on its way.
  void show_reading();

  QLabel* lamp_label = nullptr;
  QLabel* counters_label = nullptr;
  QLabel* inspection_label = nullptr;
  QLabel* rule_label = nullptr;
  QWidget* rows = nullptr;
  QPushButton* refresh_button = nullptr;
  QPushButton* close_button = nullptr;

 signals:
  void refresh_requested();

 private:
  void fill_rows(const ReadinessSummary& summary);
  QGridLayout* rows_layout = nullptr;
};
