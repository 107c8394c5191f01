#include "panel/widgets/notice_box.h"

#include <QMessageBox>
#include <QWidget>

#include "panel/base/console_log.h"

namespace {
const char* const kNoticeTitleProperty = "notice_title";
}  // namespace

QMessageBox* show_notice_box(QWidget* parent, const QString& title, const QString& text) {
  QWidget* window = parent ? parent->window() : nullptr;
  if (window)
    for (QMessageBox* open : window->findChildren<QMessageBox*>())
      if (open->property(kNoticeTitleProperty).toString() == title && open->isVisible()) {
        open->setText(text);
        return open;
      }
  auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
  box->setProperty(kNoticeTitleProperty, title);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  log_line(("[Notice] " + title + ": " + text).toStdString());
  return box;
}
