// Paints the sidebar's rows. A locked row (Qt::ItemIsEnabled cleared during
// a wait) no longer counts as selected for Qt, so the page being waited on
// would lose its mark; this delegate keeps the selected look on a row the
// list still holds in its selection.
#pragma once

#include <QStyledItemDelegate>

class SidebarRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
