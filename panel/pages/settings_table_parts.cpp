#include "panel/pages/settings_table_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScroller>
#include <QScrollerProperties>
#include <QTableWidget>

#include "panel/widgets/togglebutton.h"

const QString headerColor = QStringLiteral(
    "QHeaderView::section { background-color: rgba(0, 51, 102, 0.9); color: white; "
    "font-weight: bold; border: 1px solid rgb(0, 51, 102); border-radius: 4px; padding: 4px; }");

namespace {

constexpr int kNameLabelMaxWidth = 360;

QWidget* margin_less_holder(QWidget* content, Qt::Alignment alignment) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content, 0, alignment);
  return holder;
}

template <typename Widget>
Widget* child_in(QTableWidget* table, int row, int column) {
  QWidget* holder = table->cellWidget(row, column);
  if (!holder) return nullptr;
  if (auto* direct = qobject_cast<Widget*>(holder)) return direct;
  return holder->findChild<Widget*>();
}

}  // namespace

void prepare_settings_table(QTableWidget* table, const QStringList& headers,
                            const std::vector<int>& widths) {
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setColumnCount(static_cast<int>(headers.size()));
  table->setHorizontalHeaderLabels(headers);
  table->horizontalHeader()->setStyleSheet(headerColor);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  for (size_t column = 0; column < widths.size(); ++column)
    table->setColumnWidth(static_cast<int>(column), widths[column]);
  table->verticalHeader()->setVisible(false);
}

void prepare_sensor_table(QTableWidget* table, const QStringList& headers,
                          const std::vector<int>& widths, int point_size) {
  prepare_settings_table(table, headers, widths);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setWordWrap(true);
  QFont font = table->font();
  font.setPointSize(point_size);
  table->setFont(font);
}

void set_centred_text(QTableWidget* table, int row, int column, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignCenter);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  table->setItem(row, column, item);
}

void set_name_label(QTableWidget* table, int row, int column, const QString& text,
                    int point_size, int max_holder_height) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPointSize(point_size);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  label->setStyleSheet(QStringLiteral("padding: 4px;"));
  label->setMaximumWidth(kNameLabelMaxWidth);
  QWidget* holder = margin_less_holder(label, Qt::Alignment());
  if (max_holder_height > 0) holder->setMaximumHeight(max_holder_height);
  table->setCellWidget(row, column, holder);
}

QCheckBox* set_centred_check_box(QTableWidget* table, int row, int column,
                                 const QString& style) {
  auto* box = new QCheckBox;
  box->setStyleSheet(style);
  table->setCellWidget(row, column, margin_less_holder(box, Qt::AlignCenter));
  return box;
}

QCheckBox* check_box_in(QTableWidget* table, int row, int column) {
  return child_in<QCheckBox>(table, row, column);
}

ToggleButton* switch_in(QTableWidget* table, int row, int column) {
  return child_in<ToggleButton>(table, row, column);
}

void enable_kinetic_scrolling(QWidget* viewport, const KineticSettings& settings) {
  QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
  QScroller* scroller = QScroller::scroller(viewport);
  QScrollerProperties properties = scroller->scrollerProperties();
  const auto set = [&properties](QScrollerProperties::ScrollMetric metric, double value) {
    if (value >= 0) properties.setScrollMetric(metric, value);
  };
  set(QScrollerProperties::DecelerationFactor, settings.deceleration_factor);
  set(QScrollerProperties::MaximumVelocity, settings.maximum_velocity);
  set(QScrollerProperties::DragStartDistance, settings.drag_start_distance);
  set(QScrollerProperties::AcceleratingFlickSpeedupFactor, settings.flick_speedup_factor);
  scroller->setScrollerProperties(properties);
}
