// Login page (page_7): the check in front of the settings page, typed on the
// virtual keyboard.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QLineEdit;
class QWidget;
struct Ui_Form;

// What the login tells the one who opened it.
class LoginSignals : public QObject {
  Q_OBJECT

 signals:
  // The entries matched the login file; what follows is up to the listener.
  void accepted();
};
// The one instance the login emits on.
LoginSignals& login_signals();

// Prepares the login page each time it is opened: empty fields, hidden
// password, keyboard and connections made once per form.
void validateLogin(Ui_Form* ui, const QString& log_path, QWidget* parent);

// The check on release of Login. The entries are checked against the login
// file on a worker thread; the answer (login_signals().accepted, or a box)
// follows on the GUI thread. After LoginThrottle::kFreeAttempts failures in a
// row each attempt waits ("Try again in N s"), longer after every failure.
void onlogbtnclicked(Ui_Form* ui, const QString& log_path);
// A check started by onlogbtnclicked has not answered yet.
bool login_check_running();
class LoginThrottle;
LoginThrottle& login_throttle();
// Milliseconds of a steady clock for the throttle; empty: the real one.
void set_login_clock(std::function<std::int64_t()> clock);

// Slot of the eye button: shows or hides the password.
void toggle_password(Ui_Form* ui);

// Makes `widget` the field that takes key presses, and highlights it.
void set_active_field(Ui_Form* ui, QLineEdit* widget);

// Slot of the keyboard's keyPressed.
void handle_key_press(Ui_Form* ui, const QString& key);
