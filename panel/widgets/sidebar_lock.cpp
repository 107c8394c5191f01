#include "panel/widgets/sidebar_lock.h"

#include <QListWidget>
#include <QPushButton>

void set_sidebar_rows_enabled(Sidebar* sidebar, bool enabled) {
  for (int row = 0; row < sidebar->listWidget->count(); ++row) {
    QListWidgetItem* item = sidebar->listWidget->item(row);
    const Qt::ItemFlags flags =
        enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled;
    // Setting the same flags still repaints the whole sidebar.
    if (flags != item->flags()) item->setFlags(flags);
  }
}

void lock_sidebar(Sidebar* sidebar) {
  set_sidebar_rows_enabled(sidebar, false);
  sidebar->btnSetting->setEnabled(false);
  sidebar->sidebar_enabled = false;
}

void unlock_sidebar(Sidebar* sidebar) {
  set_sidebar_rows_enabled(sidebar, true);
  sidebar->btnSetting->setEnabled(true);
  sidebar->sidebar_enabled = true;
}
