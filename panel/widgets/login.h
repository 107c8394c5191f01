// Login page (page_7): the check in front of the settings page, typed on the
// virtual keyboard.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "panel/widgets/login_throttle.h"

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
  // The failures and the wait, read from the login's wait file at the first
  // check and written back after every check.
  std::optional<LoginThrottle> throttle = std::nullopt;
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
// follows on the GUI thread. A failure says kLoginRefused, whichever entry
// was wrong. After LoginThrottle::kFreeAttempts failures in a row each attempt
// waits ("Try again in N s"), longer after every failure; the count and the
// wait are kept in login_wait_path(log_path), so a restart keeps them too.
void onlogbtnclicked(LoginForm* ui, const QString& log_path);
// A check started by onlogbtnclicked has not answered yet.
bool login_check_running();
// Milliseconds of the wall clock for the throttle; empty: the real one.
void set_login_clock(std::function<std::int64_t()> clock);

// The one answer to wrong entries: it does not tell which of the two was right.
inline const QString kLoginRefused = QStringLiteral("Username or password incorrect");

// Slot of the eye button: shows or hides the password.
void toggle_password(LoginForm* ui);

// Makes `widget` the field that takes key presses, and highlights it.
void set_active_field(LoginForm* ui, QLineEdit* widget);

// Slot of the keyboard's keyPressed.
void handle_key_press(LoginForm* ui, const QString& key);
