#include "panel/widgets/sidebar_row_delegate.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace {

// The selection as stored, whatever the rows' flags say; clearSelection()
// empties it, so a cleared sidebar marks no row.
bool held_in_selection(const QAbstractItemView* view, const QModelIndex& index) {
  if (!view || !view->selectionModel()) return false;
  for (const QItemSelectionRange& range : view->selectionModel()->selection())
    if (range.parent() == index.parent() && range.top() <= index.row() &&
        index.row() <= range.bottom() && range.left() <= index.column() &&
        index.column() <= range.right())
      return true;
  return false;
}

}  // namespace

void SidebarRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (!(option->state & QStyle::State_Selected) &&
      held_in_selection(qobject_cast<const QAbstractItemView*>(option->widget), index))
    option->state |= QStyle::State_Selected;
}
