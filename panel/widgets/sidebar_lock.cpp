#include "panel/widgets/sidebar_lock.h"

#include <QListWidget>
#include <QPushButton>

#include "panel/widgets/ui_form.h"

void set_sidebar_rows_enabled(Ui_Form* ui, bool enabled) {
  for (int row = 0; row < ui->listWidget->count(); ++row) {
    QListWidgetItem* item = ui->listWidget->item(row);
    const Qt::ItemFlags flags =
        enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled;
    // Setting the same flags still repaints the whole sidebar.
    if (flags != item->flags()) item->setFlags(flags);
  }
}

void lock_sidebar(Ui_Form* ui) {
  set_sidebar_rows_enabled(ui, false);
  ui->btnSetting->setEnabled(false);
  ui->sidebar_enabled = false;
}

void unlock_sidebar(Ui_Form* ui) {
  set_sidebar_rows_enabled(ui, true);
  ui->btnSetting->setEnabled(true);
  ui->sidebar_enabled = true;
}
