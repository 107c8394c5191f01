#include "panel/widgets/login.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <memory>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "panel/base/console_log.h"
#include "panel/widgets/focusfilter.h"
#include "panel/widgets/login_file.h"
#include "panel/widgets/login_throttle.h"
#include "panel/widgets/virtualkeyboard.h"

namespace {

// Marks on the form's buttons: their connection exists, later openings add none.
const char* const kConnectedMark = "login_connected";

const QString kActiveFieldStyle = QStringLiteral(
    "QLineEdit { border: 2px solid #00cccc; border-radius: 6px; padding: 4px; "
    "selection-background-color: #00cccc; }");
const QString kInactiveFieldStyle =
    QStringLiteral("QLineEdit { border: 1px solid gray; border-radius: 6px; padding: 4px; }");

bool connect_once(QPushButton* button) {
  if (button->property(kConnectedMark).toBool()) return false;
  button->setProperty(kConnectedMark, true);
  return true;
}

void create_keyboard(LoginForm* ui) {
  ui->virtual_keyboard = new VirtualKeyboard(ui->frame_2);
  auto* layout = new QVBoxLayout(ui->frame_2);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ui->virtual_keyboard);
  QObject::connect(ui->virtual_keyboard, &VirtualKeyboard::keyPressed, ui->virtual_keyboard,
                   [ui](const QString& key) { handle_key_press(ui, key); });
}

void watch_fields(LoginForm* ui) {
  delete ui->focus_filter;
  ui->focus_filter = new FocusFilter(ui, ui->page_7);
  for (QLineEdit* field : {ui->ltdUsername, ui->ltdPassword}) {
    field->installEventFilter(ui->focus_filter);
    field->setFocusPolicy(Qt::StrongFocus);
  }
}

void warn(LoginForm* ui, const QString& text) {
  QMessageBox::warning(ui->stackedWidget, QStringLiteral("Error"), text, QMessageBox::Ok);
}

std::int64_t wall_now_ms() { return QDateTime::currentMSecsSinceEpoch(); }

std::function<std::int64_t()> g_clock = wall_now_ms;
QPointer<QThread> g_running_check;

QString try_again_text(int seconds) { return QStringLiteral("Try again in %1 s").arg(seconds); }

// The login file is missing or unusable: the user must learn how to make one.
void tell_missing_login(LoginForm* ui, const QString& log_path, const std::string& why) {
  log_line("[Error] Failed to load log.json: " + why);
  const bool missing = !QFileInfo::exists(log_path);
  warn(ui, (missing ? QStringLiteral("No login is configured.\n")
                    : QStringLiteral("The login file cannot be used.\n")) +
               QStringLiteral("Create one on the unit with:\nprovision-login USER"));
}

struct CheckResult {
  bool user_ok = false;
  bool password_ok = false;
};

// The form's throttle, read from its file the first time.
LoginThrottle& throttle_of(LoginForm* ui, const std::string& wait_path) {
  if (!ui->throttle) {
    std::string why;
    ui->throttle = load_login_throttle(wait_path, g_clock(), why);
    if (!why.empty())
      log_line("[Login] " + wait_path + " cannot be trusted (" + why + "): counted as " +
               std::to_string(ui->throttle->failures()) + " failures");
  }
  return *ui->throttle;
}

// Written after every check, so that a restart finds the count where it was.
// When it cannot be written the count still holds while the panel runs.
void keep_throttle(const LoginThrottle& throttle, const std::string& wait_path) {
  if (const std::string failure = save_login_throttle(wait_path, throttle); !failure.empty())
    log_line("[Login] Cannot keep the login wait in " + wait_path + ": " + failure);
}

void finish_check(LoginForm* ui, const std::string& wait_path, const CheckResult& result) {
  ui->btnlogin->setEnabled(true);
  LoginThrottle& throttle = throttle_of(ui, wait_path);
  if (result.user_ok && result.password_ok) {
    const bool changed = throttle != LoginThrottle{};
    throttle.record_success();
    if (changed) keep_throttle(throttle, wait_path);
    emit login_signals().accepted();
    return;
  }
  throttle.record_failure(g_clock());
  keep_throttle(throttle, wait_path);
  QString text = kLoginRefused;
  if (const int wait = throttle.seconds_left(g_clock()); wait > 0)
    text += QLatin1Char('\n') + try_again_text(wait);
  warn(ui, text);
}

}  // namespace

LoginSignals& login_signals() {
  static LoginSignals instance;
  return instance;
}

bool login_check_running() { return !g_running_check.isNull(); }

void set_login_clock(std::function<std::int64_t()> clock) {
  g_clock = clock ? std::move(clock) : wall_now_ms;
}

void validateLogin(LoginForm* ui, const QString& log_path, QWidget*) {
  ui->ltdUsername->clear();
  ui->ltdPassword->clear();
  ui->btneye->setIcon(QIcon(QStringLiteral("eye_off.png")));
  ui->btneye->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
  ui->frame_2->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  ui->ltdPassword->setEchoMode(QLineEdit::Password);
  ui->ltdPassword->setInputMethodHints(Qt::ImhHiddenText);
  if (!ui->virtual_keyboard) create_keyboard(ui);
  if (connect_once(ui->btneye))
    QObject::connect(ui->btneye, &QPushButton::clicked, ui->btneye, [ui] { toggle_password(ui); });
  watch_fields(ui);
  if (connect_once(ui->btnlogin))
    QObject::connect(ui->btnlogin, &QPushButton::released, ui->btnlogin,
                     [ui, log_path] { onlogbtnclicked(ui, log_path); });
}

void set_active_field(LoginForm* ui, QLineEdit* widget) {
  ui->active_field = widget;
  widget->setFocus();
  widget->setCursorPosition(static_cast<int>(widget->text().size()));
  widget->setStyleSheet(kActiveFieldStyle);
  QLineEdit* other = widget == ui->ltdUsername ? ui->ltdPassword : ui->ltdUsername;
  other->setStyleSheet(kInactiveFieldStyle);
}

void toggle_password(LoginForm* ui) {
  const bool hidden = ui->ltdPassword->echoMode() == QLineEdit::Password;
  ui->ltdPassword->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
  ui->btneye->setIcon(QIcon(hidden ? QStringLiteral("eye_open.png") : QStringLiteral("eye_off.png")));
}

void handle_key_press(LoginForm* ui, const QString& key) {
  QLineEdit* field = ui->active_field;
  if (!field) return;
  if (key == QLatin1String("BACKSPACE") || key == QStringLiteral("⌫")) {
    field->backspace();
    return;
  }
  const bool shifted = ui->virtual_keyboard && ui->virtual_keyboard->shift_on;
  const bool alphabetic = !key.isEmpty() && std::all_of(key.begin(), key.end(),
                                                        [](QChar c) { return c.isLetter(); });
  field->insert(shifted && alphabetic ? key.toUpper() : key);
}

void onlogbtnclicked(LoginForm* ui, const QString& log_path) {
  if (login_check_running()) return;  // one check at a time
  std::string why;
  const std::optional<StoredLogin> stored = read_login_file(log_path, why);
  if (!stored) return tell_missing_login(ui, log_path, why);
  const QString user = ui->ltdUsername->text().trimmed();
  const QString password = ui->ltdPassword->text().trimmed();
  if (user.isEmpty()) return warn(ui, QStringLiteral("Enter Username"));
  if (password.isEmpty()) return warn(ui, QStringLiteral("Enter Password"));
  const std::string wait_path = login_wait_path(log_path.toStdString());
  if (const int wait = throttle_of(ui, wait_path).seconds_left(g_clock()); wait > 0)
    return warn(ui, try_again_text(wait));

  // Argon2id takes a noticeable time by design: the screen must not freeze.
  // The password is verified even for a wrong user name, so that the time
  // of the answer does not tell the name either.
  auto result = std::make_shared<CheckResult>();
  QThread* check = QThread::create([stored = *stored, user, password, result] {
    result->user_ok = user_name_matches(stored, user);
    result->password_ok = password_matches(stored, password);
  });
  g_running_check = check;
  ui->btnlogin->setEnabled(false);
  QObject::connect(check, &QThread::finished, ui->btnlogin,
                   [ui, wait_path, result] { finish_check(ui, wait_path, *result); });
  QObject::connect(check, &QThread::finished, check, &QObject::deleteLater);
  check->start();
}
