#include "panel/widgets/focusfilter.h"

#include <QEvent>
#include <QLineEdit>

#include "panel/widgets/login.h"

FocusFilter::FocusFilter(LoginForm* form, QObject* parent) : QObject(parent), ui(form) {}

bool FocusFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn)
    if (auto* field = qobject_cast<QLineEdit*>(watched)) set_active_field(ui, field);
  return QObject::eventFilter(watched, event);
}
