// Makes a login field the one the virtual keyboard types into when it gets focus.
#pragma once

#include <QObject>

struct LoginForm;

class FocusFilter : public QObject {
  Q_OBJECT

 public:
  explicit FocusFilter(LoginForm* ui, QObject* parent = nullptr);

 protected:
  // Calls set_active_field on a focus-in of a watched field; the event goes on.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LoginForm* ui;
};
