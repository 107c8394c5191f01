#include "panel/pages/settings_table_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <algorithm>

#include "panel/pages/settings_options.h"
#include "panel/widgets/togglebutton.h"
#include "panel/widgets/touch_sizes.h"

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

// A touch anywhere in a check box's cell toggles it: the indicator alone is
// smaller than a fingertip.
class CellTapForwarder : public QObject {
 public:
  CellTapForwarder(QWidget* holder, QCheckBox* box) : QObject(holder), box(box) {
    holder->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* holder = static_cast<QWidget*>(watched);
    const auto* release = static_cast<QMouseEvent*>(event);
    if (release->button() == Qt::LeftButton && box->isEnabled() &&
        holder->rect().contains(release->position().toPoint()))
      box->click();
    return false;
  }

 private:
  QCheckBox* box;
};

template <typename Widget>
Widget* child_in(QTableWidget* table, int row, int column) {
  QWidget* holder = table->cellWidget(row, column);
  if (!holder) return nullptr;
  if (auto* direct = qobject_cast<Widget*>(holder)) return direct;
  return holder->findChild<Widget*>();
}

}  // namespace

void prepare_settings_table(QTableWidget* table, const QStringList& headers) {
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setColumnCount(static_cast<int>(headers.size()));
  table->setHorizontalHeaderLabels(headers);
  QHeaderView* header = table->horizontalHeader();
  header->setStyleSheet(headerColor);
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  if (table->columnCount() > kNameColumn)
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setMinimumSectionSize(kTouchRowHeight);
  table->verticalHeader()->setDefaultSectionSize(
      std::max(kTouchRowHeight, table->verticalHeader()->defaultSectionSize()));
}

void prepare_sensor_table(QTableWidget* table, const QStringList& headers, int point_size) {
  prepare_settings_table(table, headers);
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
  QWidget* holder = margin_less_holder(box, Qt::AlignCenter);
  new CellTapForwarder(holder, box);
  table->setCellWidget(row, column, holder);
  return box;
}

QCheckBox* check_box_in(QTableWidget* table, int row, int column) {
  return child_in<QCheckBox>(table, row, column);
}

ToggleButton* switch_in(QTableWidget* table, int row, int column) {
  return child_in<ToggleButton>(table, row, column);
}
