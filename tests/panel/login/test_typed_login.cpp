// Every login that provision-login accepts can be typed on the keyboard by
// touches and lets the user in; the table of logins holds every printable
// ASCII character.
//
// Built twice: with touch events given to the window (offscreen), and, as
// test_typed_login_x11 on a virtual X display, with the pointer moved and
// clicked through the X server (XTest, by xdotool), as a finger's events
// reach the panel.
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "panel/widgets/login.h"
#include "panel/widgets/virtualkeyboard.h"
#include "panel_form_fixture.h"
#include "panel_test_support.h"

using namespace panel_test;

namespace {

const QString kLogPath = QStringLiteral("/opt/quarn/configs/log.json");
constexpr int kWaitMs = 20000;

struct Login {
  const char* name;
  const char* user;
  const char* password;
};

// Together the rows hold every character from 0x20 to 0x7E.
const Login kLogins[] = {
    {"the reported one", "tech", "Garage-2027"},
    {"symbols and digits", "admin", "!\"#$%&'()*+,-./0123456789:;<=>?@"},
    {"capitals and symbols", "admin", "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"},
    {"small letters and symbols", "admin", "abcdefghijklmnopqrstuvwxyz{|}~"},
    {"spaces inside, symbols in the name", "tech.user_1", "pass phrase with spaces"},
};

}  // namespace

class TestTypedLogin : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    form.window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    form.window.move(0, 0);
    form.show_page(form.ui.page_7);
    validateLogin(&form.ui.login, kLogPath, &form.window);
    form.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
  }

  void the_table_holds_every_printable_character() {
    QSet<QChar> held;
    for (const Login& login : kLogins)
      for (const char* text : {login.user, login.password})
        for (const char* c = text; *c; ++c) held.insert(QLatin1Char(*c));
    for (char c = 0x20; c <= 0x7E; ++c)
      QVERIFY2(held.contains(QLatin1Char(c)), qPrintable(QStringLiteral("'%1' is in no row").arg(c)));
  }

  void a_provisioned_login_is_typed_and_lets_in_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    for (const Login& login : kLogins)
      QTest::newRow(login.name) << QString::fromLatin1(login.user) << QString::fromLatin1(login.password);
  }
  void a_provisioned_login_is_typed_and_lets_in() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    clear_config_dir();
    QProcess provision;
    provision.start(QStringLiteral(PROVISION_LOGIN), {user, kLogPath});
    QVERIFY(provision.waitForStarted());
    provision.write((password + "\n").toLatin1());
    provision.closeWriteChannel();
    QVERIFY(provision.waitForFinished());
    QVERIFY2(provision.exitCode() == 0, provision.readAllStandardError().constData());

    validateLogin(&form.ui.login, kLogPath, &form.window);
    QVERIFY(focus(form.ui.ltdUsername));
    QVERIFY(type(user));
    QVERIFY(focus(form.ui.ltdPassword));
    QVERIFY(type(password));
    QCOMPARE(form.ui.ltdUsername->text(), user);
    QCOMPARE(form.ui.ltdPassword->text(), password);

    QSignalSpy accepted(&login_signals(), &LoginSignals::accepted);
    BoxAnswerer answerer;
    QVERIFY(tap(form.ui.btnlogin));
    QTRY_VERIFY_WITH_TIMEOUT(accepted.size() == 1 || !answerer.seen.empty(), kWaitMs);
    QVERIFY2(answerer.seen.empty(), qPrintable(answerer.seen.empty() ? QString() : answerer.seen[0].text));
    QCOMPARE(accepted.size(), 1);
  }

 private:
  // Once the screen shows `widget` at its place (a key rebuilt by Shift or
  // the layer key is placed by the next layout pass), one finger down and up
  // on its middle.
  bool tap(QWidget* widget) {
    const QPoint point = widget->rect().center();
    QWidget* window = widget->window();
    const auto shown = [&] {
      QWidget* hit = window->childAt(widget->mapTo(window, point));
      return hit == widget || widget->isAncestorOf(hit);
    };
    if (!QTest::qWaitFor(shown, 2000)) return false;
#ifdef TAP_THROUGH_X
    // The server takes the move and the click in order, from one client.
    const QPoint at = widget->mapToGlobal(point);
    QProcess xdotool;
    xdotool.start(QStringLiteral(XDOTOOL), {"mousemove", QString::number(at.x()),
                                            QString::number(at.y()), "click", "1"});
    return xdotool.waitForFinished() && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
#else
    static QPointingDevice* const screen = QTest::createTouchDevice();
    QTest::touchEvent(window, screen).press(0, widget->mapTo(window, point), window);
    QTest::touchEvent(window, screen).release(0, widget->mapTo(window, point), window);
    return true;
#endif
  }

  bool focus(QLineEdit* field) {
    return tap(field) && QTest::qWaitFor([&] { return form.ui.login.active_field == field; }, 2000);
  }

  // Types `text` by touching the key that shows each character, found by its
  // label; when no key shows it, the Shift and layer keys are touched in
  // turn until one does. Each touch is waited for until it has done its work.
  bool type(const QString& text) {
    VirtualKeyboard* keyboard = form.ui.login.virtual_keyboard;
    QLineEdit* field = form.ui.login.active_field;
    for (const QChar c : text) {
      const QString label = c == QLatin1Char(' ') ? QStringLiteral("Space") : QString(c);
      for (int turn = 0; turn < 4 && !keyboard->key(label); ++turn) {
        bool& state = turn % 2 == 0 ? keyboard->shift_on : keyboard->symbols_on;
        const bool before = state;
        QPushButton* toggle = turn % 2 == 0
            ? keyboard->key(before ? QStringLiteral("Shift▲") : QStringLiteral("Shift"))
            : keyboard->key(before ? VirtualKeyboard::kToLetters : VirtualKeyboard::kToSymbols);
        if (!toggle || !tap(toggle) || !QTest::qWaitFor([&] { return state != before; }, 2000))
          return false;
      }
      QPushButton* key = keyboard->key(label);
      if (!key) {
        qWarning() << "no key shows" << label;
        return false;
      }
      const QString typed = field->text() + c;
      if (!tap(key) || !QTest::qWaitFor([&] { return field->text() == typed; }, 2000)) {
        qWarning() << "the key" << label << "gave" << field->text();
        return false;
      }
    }
    return true;
  }

  FormWindow form;
};

QTEST_MAIN(TestTypedLogin)
#include "test_typed_login.moc"
