#include "panel/pages/layout_clearing.h"

#include <QLayout>
#include <QWidget>

static void empty_layout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) delete widget;
    if (QLayout* nested = item->layout()) empty_layout(nested);
    delete item;
  }
}

void clear_layout(QWidget* widget) {
  if (!widget) return;
  QLayout* layout = widget->layout();
  if (!layout) return;
  empty_layout(layout);
  delete layout;
}
