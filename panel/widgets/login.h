// Login page (page_7): the check in front of the settings page, typed on the
// virtual keyboard.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class FocusFilter;
class QFrame;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class VirtualKeyboard;

// The login page's part of the form, and what the login keeps on it.
struct LoginForm {
  QWidget* page_7 = nullptr;
  QLineEdit* ltdUsername = nullptr;
  QLineEdit* ltdPassword = nullptr;
  QPushButton* btneye = nullptr;
  QPushButton* btnlogin = nullptr;
  QFrame* frame_2 = nullptr;                 // holds the virtual keyboard
  QStackedWidget* stackedWidget = nullptr;   // the page area the login's boxes open over
  VirtualKeyboard* virtual_keyboard = nullptr; // created at the first login
  QLineEdit* active_field = nullptr;           // login field that takes key presses
  FocusFilter* focus_filter = nullptr;         // focus watcher on the login fields
};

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
void validateLogin(LoginForm* ui, const QString& log_path, QWidget* parent);

// The check on release of Login. The entries are checked against the login
// file on a worker thread; the answer (login_signals().accepted, or a box)
// follows on the GUI thread. After LoginThrottle::kFreeAttempts failures in a
// row each attempt waits ("Try again in N s"), longer after every failure.
void onlogbtnclicked(LoginForm* ui, const QString& log_path);
// A check started by onlogbtnclicked has not answered yet.
bool login_check_running();
class LoginThrottle;
LoginThrottle& login_throttle();
// Milliseconds of a steady clock for the throttle; empty: the real one.
void set_login_clock(std::function<std::int64_t()> clock);

// Slot of the eye button: shows or hides the password.
void toggle_password(LoginForm* ui);

// Makes `widget` the field that takes key presses, and highlights it.
void set_active_field(LoginForm* ui, QLineEdit* widget);

// Slot of the keyboard's keyPressed.
void handle_key_press(LoginForm* ui, const QString& key);
