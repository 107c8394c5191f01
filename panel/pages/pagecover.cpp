#include "panel/pages/pagecover.h"

#include <QEvent>

void PageCover::attach_to(QWidget* page) {
  if (page == nullptr) return;
  setParent(page);
  covered = page;
  resize(page->size());
  move(0, 0);
  page->installEventFilter(this);
  raise();
  show();
}

bool PageCover::eventFilter(QObject* watched, QEvent* event) {
  if (watched == covered && event->type() == QEvent::Resize) resize(covered->size());
  return QWidget::eventFilter(watched, event);
}

void PageCover::close_view() {
  if (covered) covered->removeEventFilter(this);
  hide();
  deleteLater();
}
