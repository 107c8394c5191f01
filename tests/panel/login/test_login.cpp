/*
 * Drives the login page through real clicks and direct calls, then looks at the message boxes, the
 * page shown, the commands published and the files left in the config folder. init() rebuilds
 * folder, form and publisher before a test; enter() then fills the two fields and check() runs one
 * attempt to its end. The tests of the wait replace the login clock with a local number that they
 * move by hand, so no test sleeps through a wait. login_signals() is shared by all the forms made
 * here, so each connection to it is tied to the window it serves.
 */
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "panel/shell/sidebar_clicks.h"
#include "panel/widgets/login.h"
#include "panel/widgets/login_throttle.h"
#include "panel_form_fixture.h"
#include "panel_test_support.h"

using namespace panel_test;

namespace {

// The login page reads this path while the tests write config_file("log.json"); both must lead to
// the same file.
const QString kLogPath = QStringLiteral("/opt/quarn/configs/log.json");
// The rows of wrong passwords are made from this one, in capitals and cut short, so they must
// change with it.
const char* const kPassword = "s3cret-Pass";
// The wait file beside log.json.
const std::string kWaitFile = "login_wait.json";
// Some day in 2027, on the wall clock the wait is kept in.
constexpr std::int64_t kToday = 1'799'000'000'000;
// Compared byte for byte with what the panel writes after a success, so the spacing and the line
// end count.
const char* const kNoFailures = "{\"failures\": 0, \"wait_until_ms\": 0}\n";

// Each call draws a new salt, so two hashes of one password differ and can only be checked with
// sodium, not compared as text.
std::string password_hash(const char* password) {
  char hash[crypto_pwhash_STRBYTES];
  // The smallest cost keeps the tests quick; the check reads the cost from the hash.
  if (crypto_pwhash_str(hash, password, std::strlen(password), crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0)
    qFatal("cannot hash");
  // The buffer holds a NUL-terminated string, so the returned copy ends at the NUL and not at the
  // buffer's full size.
  return hash;
}

// Both values go into the JSON without escaping, so a caller may pass no quote, backslash or
// control character.
void write_login(const std::string& usr, const std::string& pss) {
  write_file(config_file("log.json"), "{\"usr\": \"" + usr + "\", \"pss\": \"" + pss + "\"}");
}

// A regular file (not a link) only its owner may read or write.
bool is_private_file(const std::string& path) {
  // lstat() looks at a link itself, so a link to a private file fails the S_ISREG test. The mask
  // 07777 also takes in the set-id and sticky bits: mode 04600 is not equal to 0600 and fails.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 07777) == 0600;
}

}  // namespace

// Qt Test runs init() again before every data row, so no row sees the files, page or commands of
// the row before it.
class TestLogin : public QObject {
  Q_OBJECT

 private slots:
  // sodium_init() gives 0 the first time and 1 when it was already done; only a negative value is
  // a failure. It must come before the first password_hash(), which init() calls.
  void initTestCase() { QVERIFY(sodium_init() >= 0); }

  // The files are written before validateLogin() sees the path, so every test starts with a valid
  // login, a readable config.json and no wait file.
  void init() {
    clear_config_dir();
    write_login("admin", password_hash(kPassword));
    // Opening the settings depends on this file: with a broken one the page does not change, even
    // after a right password.
    write_file(config_file("config.json"), R"({"can_port": {"BR": 500000}})");
    // Replacing the form destroys the old window, which also ends that window's connection to the
    // shared signal. Were it left, one login would open the settings twice and publish four
    // commands instead of two.
    form = std::make_unique<panel_test::FormWindow>();
    publisher = RecordingPublisher{};
    form->ui.stackedWidget->setCurrentWidget(form->ui.page_7);
    // As the shell does: a passed login opens the settings.
    QObject::connect(&login_signals(), &LoginSignals::accepted, &form->window,
                     [this] { open_settings_after_login(&form->ui, &publisher); });
    validateLogin(&form->ui.login, kLogPath, &form->window);
    // Drops the clock of the test before, whose lambda refers to a local variable that ended with
    // that test.
    set_login_clock(nullptr);
  }

  void success_sends_idle_commands_then_opens_settings() {
    // The spaces around the name are part of the test: the name is trimmed before it is compared
    // with "admin".
    enter(QStringLiteral("  admin "), QString::fromLatin1(kPassword));
    StdoutCapture output;
    BoxAnswerer answerer;
    QSignalSpy accepted(&login_signals(), &LoginSignals::accepted);
    // A real click, since check() calls the handler directly and would pass even with the button
    // connected to nothing.
    QTest::mouseClick(form->ui.btnlogin, Qt::LeftButton);
    // The check runs beside the GUI thread: the call has returned before it ends.
    QVERIFY(login_check_running());
    // The button stays disabled while a check runs, so a second touch cannot start another one.
    // QTRY_VERIFY below runs the event loop while it polls, which lets the answer reach the GUI
    // thread.
    QVERIFY(!form->ui.btnlogin->isEnabled());
    QVERIFY(publisher.sent.empty());
    QTRY_VERIFY(!login_check_running());
    QVERIFY(form->ui.btnlogin->isEnabled());
    QCOMPARE(accepted.count(), 1);
    QVERIFY(answerer.seen.empty());
    // Exactly two commands, in this order: CMD 3, then CMD 11. The other tests use the count of
    // two as the sign of a passed login.
    QCOMPARE(publisher.sent.size(), size_t(2));
    QCOMPARE(publisher.sent[0].second, std::string(R"({"TYP": 1, "CMD": 3})"));
    QCOMPARE(publisher.sent[1].second, std::string(R"({"TYP": 1, "CMD": 11})"));
    QCOMPARE(publisher.sent[1].first, std::string("dt/ui_to_app/cmd"));
    QCOMPARE(form->ui.stackedWidget->currentWidget(), form->ui.page_6);
    QVERIFY(output.text().find(kPassword) == std::string::npos);
  }

  // The entries are right, but config.json is cut to a lone brace after the page was set up, so
  // the panel must stay on the login page.
  void settings_stay_closed_when_config_json_is_unreadable() {
    write_file(config_file("config.json"), "{");
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    check();
    QCOMPARE(form->ui.stackedWidget->currentWidget(), form->ui.page_7);
  }

  void wrong_entries_are_named_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no user name") << "" << kPassword << "Enter Username";
    // Spaces alone are trimmed to nothing and get the same answer as an empty field, not the
    // refusal for a wrong login.
    QTest::newRow("only spaces as user name") << "   " << kPassword << "Enter Username";
    QTest::newRow("no password") << "admin" << "" << "Enter Password";
    // One answer whichever half was wrong: it must not tell which was right.
    QTest::newRow("user name in another case") << "Admin" << kPassword << kLoginRefused;
    QTest::newRow("wrong user and password") << "root" << "x" << kLoginRefused;
    QTest::newRow("password in another case") << "admin" << "S3CRET-PASS" << kLoginRefused;
    QTest::newRow("password cut short") << "admin" << "s3cret" << kLoginRefused;
  }
  void wrong_entries_are_named() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    enter(user, password);
    BoxAnswerer answerer;
    QSignalSpy accepted(&login_signals(), &LoginSignals::accepted);
    check();
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].title, QStringLiteral("Error"));
    QCOMPARE(answerer.seen[0].text, message);
    QCOMPARE(answerer.seen[0].buttons, QStringList{"OK"});
    QVERIFY(publisher.sent.empty());
    QCOMPARE(form->ui.stackedWidget->currentWidget(), form->ui.page_7);
    // The name stays as typed, untrimmed: the row of three spaces must read back as three spaces.
    QCOMPARE(form->ui.ltdUsername->text(), user);
  }

  // Each row is a stored value that is no usable argon2 string. The last has the right beginning
  // and a broken rest, so a look at the prefix alone would not be enough to refuse it.
  void a_password_kept_in_the_clear_is_refused_data() {
    QTest::addColumn<QString>("pss");
    QTest::newRow("clear text") << kPassword;
    QTest::newRow("empty") << "";
    QTest::newRow("other hash scheme") << "$2b$12$abcdefghijklmnopqrstuu5Yy0v2b3Zp3n1Q0dC1a9V2Gk8P3i6e";
    QTest::newRow("broken argon2id") << "$argon2id$v=19$m=65536,t=2,p=1$garbage";
  }
  void a_password_kept_in_the_clear_is_refused() {
    QFETCH(QString, pss);
    write_login("admin", pss.toStdString());
    // Types the very text that is stored, so a plain comparison of the two would let the user in.
    // For the empty row "x" is typed, as an empty field would be answered with "Enter Password"
    // before the file matters.
    enter(QStringLiteral("admin"), pss.isEmpty() ? QStringLiteral("x") : pss);
    BoxAnswerer answerer;
    StdoutCapture output;
    check();
    const std::string text = output.text();
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].text, QStringLiteral("The login file cannot be used.\n"
                                                   "Create one on the unit with:\nprovision-login USER"));
    QVERIFY(publisher.sent.empty());
    QCOMPARE(form->ui.stackedWidget->currentWidget(), form->ui.page_7);
    QVERIFY(text.find("[Error] Failed to load log.json:") != std::string::npos);
    QVERIFY(text.find("provision-login") != std::string::npos);
    // The stored value may be somebody's clear password, so the log must not repeat it. The empty
    // row is left out because an empty string is found in any text.
    if (!pss.isEmpty()) QVERIFY(text.find(pss.toStdString()) == std::string::npos);
  }

  void a_missing_login_file_tells_how_to_make_one() {
    std::filesystem::remove(config_file("log.json"));
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    BoxAnswerer answerer;
    check();
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].title, QStringLiteral("Error"));
    QCOMPARE(answerer.seen[0].text, QStringLiteral("No login is configured.\n"
                                                   "Create one on the unit with:\nprovision-login USER"));
    QVERIFY(publisher.sent.empty());
    // A missing login is not kept as a failure: neither log.json nor a wait file appears.
    QCOMPARE(config_dir_names(), std::vector<std::string>{"config.json"});
  }

  // Five failures in a row: each further attempt waits, twice as long after
  // every failure; the right entries during a wait are not even checked.
  void failures_in_a_row_are_throttled() {
    std::int64_t now = 0;
    set_login_clock([&now] { return now; });
    BoxAnswerer answerer;
    enter(QStringLiteral("admin"), QStringLiteral("guess"));
    // The entries are typed once, since a refused check leaves both fields filled. The first four
    // failures are free; the fifth, at time 0, starts a wait until 30000.
    for (int i = 0; i < 5; ++i) check();
    QCOMPARE(answerer.seen.size(), size_t(5));
    QCOMPARE(answerer.seen[3].text, kLoginRefused);
    QCOMPARE(answerer.seen[4].text, kLoginRefused + "\nTry again in 30 s");

    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    // 500 ms are left of the 30000, and the answer rounds up to 1 s, so a running wait is not
    // shown as 0 s.
    now += 29500;
    check();
    QCOMPARE(answerer.seen.back().text, QStringLiteral("Try again in 1 s"));
    QVERIFY(publisher.sent.empty());

    // At exactly 30000 the wait is over and the entries are checked again. The failure under
    // another user name is the sixth of the same count, so it doubles the wait to 60 s: the count
    // is not kept for each name.
    now += 500;
    enter(QStringLiteral("root"), QStringLiteral("guess"));
    check();
    QCOMPARE(answerer.seen.back().text, kLoginRefused + "\nTry again in 60 s");
    now += 60000;
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    check();
    QCOMPARE(publisher.sent.size(), size_t(2));
    QCOMPARE(form->ui.stackedWidget->currentWidget(), form->ui.page_6);

    // A success starts the count again.
    form->ui.stackedWidget->setCurrentWidget(form->ui.page_7);
    // Had the count gone on, this seventh failure would answer with a wait of 120 s; the plain
    // refusal shows that it began again at one.
    enter(QStringLiteral("admin"), QStringLiteral("guess"));
    check();
    QCOMPARE(answerer.seen.back().text, kLoginRefused);
  }

  // From the fifth failure on the wait is 30 s, doubled for each further one: the eighth gives 30
  // * 2 * 2 * 2 = 240 s. The tenth would give 960 s and is cut to 600 s. Forty failures show that
  // the bound still holds where plain doubling would run to 35 steps.
  void throttle_delays_grow_to_a_bound_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("seconds");
    QTest::newRow("four") << 4 << 0;
    QTest::newRow("five") << 5 << 30;
    QTest::newRow("six") << 6 << 60;
    QTest::newRow("eight") << 8 << 240;
    QTest::newRow("ten") << 10 << 600;
    QTest::newRow("forty") << 40 << 600;
  }
  void throttle_delays_grow_to_a_bound() {
    QFETCH(int, failures);
    QFETCH(int, seconds);
    LoginThrottle throttle;
    // All failures are recorded at the same moment, so a failure counts even while a wait runs,
    // and the delay is measured from the last one.
    for (int i = 0; i < failures; ++i) throttle.record_failure(1000);
    QCOMPARE(throttle.seconds_left(1000), seconds);
    QCOMPARE(throttle.seconds_left(1000 + seconds * 1000), 0);
  }

  // A restart (a new login page reading the same files) keeps both the wait
  // and the count: the right password is refused until the wait is over, and
  // the next failure waits twice as long.
  void the_wait_outlives_a_restart() {
    std::int64_t now = kToday;
    set_login_clock([&now] { return now; });
    BoxAnswerer answerer;
    enter(QStringLiteral("admin"), QStringLiteral("guess"));
    for (int i = 0; i < 5; ++i) check();
    QCOMPARE(answerer.seen.back().text, kLoginRefused + "\nTry again in 30 s");
    // The file must be a regular one of mode 0600, because a wait file that others may write is
    // not believed when it is read back.
    QVERIFY(is_private_file(config_file(kWaitFile)));

    restart();
    // 10 of the 30 s have passed, so 20 s are left: the file keeps the moment the wait ends, and a
    // restart does not begin the wait anew.
    now += 10000;
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    check();
    QCOMPARE(answerer.seen.back().text, QStringLiteral("Try again in 20 s"));
    QVERIFY(publisher.sent.empty());

    // 30 s after the fifth failure the entries are checked again. This is failure six, and its 60
    // s show that the count came through the restart too.
    now += 20000;
    enter(QStringLiteral("admin"), QStringLiteral("guess"));
    check();
    QCOMPARE(answerer.seen.back().text, kLoginRefused + "\nTry again in 60 s");

    restart();
    now += 59000;
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    check();
    QCOMPARE(answerer.seen.back().text, QStringLiteral("Try again in 1 s"));
    QVERIFY(publisher.sent.empty());
    // The last second passes and the same entries, still in the fields, are now accepted.
    now += 1000;
    check();
    QCOMPARE(publisher.sent.size(), size_t(2));
    QCOMPARE(form->ui.stackedWidget->currentWidget(), form->ui.page_6);
    // The success is kept as well: after a restart four failures are free again.
    restart();
    enter(QStringLiteral("admin"), QStringLiteral("guess"));
    for (int i = 0; i < 4; ++i) check();
    QCOMPARE(answerer.seen.back().text, kLoginRefused);
  }

  // A wait file the panel did not write as it writes it neither hangs the
  // login nor frees it: it counts as five failures, the first wait from now,
  // and the next check replaces it with the panel's own.
  void an_untrusted_wait_file_counts_as_five_failures_data() {
    // The column is either a word for something the test builds, such as "fifo", or the literal
    // text of the file. "wait" is the expected delay in seconds, and "replaced" says whether the
    // file is looked at after the login.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("wait");
    QTest::addColumn<bool>("replaced");
    // Opening a FIFO for reading normally blocks until somebody writes to it, which would hang the
    // check.
    QTest::newRow("FIFO") << "fifo" << 30 << true;
    QTest::newRow("link to a file of no failures") << "link" << 30 << true;
    // A folder cannot be replaced by a file, so nothing is expected of it after the login.
    QTest::newRow("folder") << "folder" << 30 << false;
    QTest::newRow("not JSON") << "garbage" << 30 << true;
    QTest::newRow("empty") << "empty" << 30 << true;
    QTest::newRow("array") << "[0, 0]" << 30 << true;
    QTest::newRow("count as text") << R"({"failures": "0", "wait_until_ms": 0})" << 30 << true;
    QTest::newRow("negative count") << R"({"failures": -3, "wait_until_ms": 0})" << 30 << true;
    QTest::newRow("fractional count") << R"({"failures": 0.5, "wait_until_ms": 0})" << 30 << true;
    QTest::newRow("no wait member") << R"({"failures": 0})" << 30 << true;
    // The content is valid JSON of no failures, followed by 4096 spaces; the size alone makes it
    // refused.
    QTest::newRow("larger than the file can be") << "large" << 30 << true;
    QTest::newRow("writable by others") << "0666" << 30 << true;
    // Trusted files: a wait longer than its count allows (a clock set back)
    // is cut to that count's wait; a count past every bound is brought in.
    QTest::newRow("wait in 2100") << R"({"failures": 5, "wait_until_ms": 4102444800000})" << 30 << true;
    // The count is the largest unsigned 64-bit number and does not fit a signed one. It must end
    // as the longest wait, 600 s, and not wrap to a negative or small count.
    QTest::newRow("huge count") << R"({"failures": 18446744073709551615, "wait_until_ms": 4102444800000})"
                                << 600 << true;
    QTest::newRow("no failures") << kNoFailures << 0 << false;
  }
  void an_untrusted_wait_file_counts_as_five_failures() {
    QFETCH(QString, file);
    QFETCH(int, wait);
    QFETCH(bool, replaced);
    const std::string path = config_file(kWaitFile);
    if (file == "fifo") {
      QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else if (file == "link") {
      write_file(config_file("elsewhere.json"), kNoFailures);
      std::filesystem::create_symlink(config_file("elsewhere.json"), path);
    } else if (file == "folder") {
      std::filesystem::create_directory(path);
    } else if (file == "garbage") {
      write_file(path, "\x7f\x01 failures=0");
    } else if (file == "empty") {
      write_file(path, "");
    } else if (file == "large") {
      write_file(path, R"({"failures": 0, "wait_until_ms": 0})" + std::string(4096, ' '));
    } else if (file == "0666") {
      write_file(path, kNoFailures);
      // chmod() sets the mode exactly, while the mode given when a file is created is reduced by
      // the umask.
      QCOMPARE(::chmod(path.c_str(), 0666), 0);
    } else {
      write_file(path, file.toStdString());
    }
    std::int64_t now = kToday;
    set_login_clock([&now] { return now; });
    BoxAnswerer answerer;
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    check();
    if (wait > 0) {
      QCOMPARE(answerer.seen.size(), size_t(1));
      QCOMPARE(answerer.seen[0].text, QStringLiteral("Try again in %1 s").arg(wait));
      QVERIFY(publisher.sent.empty());
      // With a wait of 30 s the clock moves 29999 ms, which leaves 1 ms, shown as 1 s. One
      // millisecond more and the same entries pass.
      now += wait * 1000 - 1;
      check();
      QCOMPARE(answerer.seen.back().text, QStringLiteral("Try again in 1 s"));
      now += 1;
      check();
    }
    QCOMPARE(publisher.sent.size(), size_t(2));
    // Two boxes in all, one for each check during the wait; the login that passes shows none.
    QCOMPARE(answerer.seen.size(), size_t(wait > 0 ? 2 : 0));
    if (replaced) {
      // is_private_file() does not follow links, so in the link row this proves that the link
      // itself gave way to a regular file.
      QVERIFY(is_private_file(path));
      QCOMPARE(read_file(path), std::string(kNoFailures));
    }
    if (file == "link") QCOMPARE(read_file(config_file("elsewhere.json")), std::string(kNoFailures));
  }

  // Where the wait cannot be kept (a folder in its place), it still holds
  // while the panel runs.
  void a_wait_that_cannot_be_kept_still_holds() {
    // The folder counts as five failures, so the first check is already told to wait 30 s.
    std::filesystem::create_directory(config_file(kWaitFile));
    std::int64_t now = kToday;
    set_login_clock([&now] { return now; });
    BoxAnswerer answerer;
    StdoutCapture output;
    enter(QStringLiteral("admin"), QStringLiteral("guess"));
    check();
    QCOMPARE(answerer.seen.back().text, QStringLiteral("Try again in 30 s"));
    // After the first wait the wrong password is failure six, with 60 s. Reading the folder again
    // would give a fresh 30 s each time, so this answer and the last second below can only come
    // from the count in memory.
    now += LoginThrottle::kFirstDelayMs;
    check();
    QCOMPARE(answerer.seen.back().text, kLoginRefused + "\nTry again in 60 s");
    QVERIFY(output.text().find("[Login] Cannot keep the login wait in") != std::string::npos);
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    now += 59000;
    check();
    QCOMPARE(answerer.seen.back().text, QStringLiteral("Try again in 1 s"));
    QVERIFY(publisher.sent.empty());
  }

  // log.json is rewritten after init() has set up the page, so a login read once at the start
  // would refuse these entries.
  void an_edit_of_the_file_counts_at_once() {
    write_login("operator", password_hash("other"));
    enter(QStringLiteral("operator"), QStringLiteral("other"));
    check();
    QCOMPARE(publisher.sent.size(), size_t(2));
  }

  void a_file_from_the_provisioning_command_lets_the_user_in() {
    QProcess provision;
    // log.json already holds the "admin" login from init(), so the tool must replace an existing
    // file for "service" to get in.
    provision.start(QStringLiteral(PROVISION_LOGIN), {QStringLiteral("service"), kLogPath});
    QVERIFY(provision.waitForStarted());
    provision.write("Long pass phrase\n");
    // Ends the tool's input after the one line.
    provision.closeWriteChannel();
    QVERIFY(provision.waitForFinished());
    QCOMPARE(provision.exitCode(), 0);
    const std::string written = read_file(config_file("log.json"));
    QVERIFY(written.find("Long pass phrase") == std::string::npos);
    QVERIFY(!provision.readAll().contains("Long pass phrase"));
    enter(QStringLiteral("service"), QStringLiteral("Long pass phrase"));
    check();
    QCOMPARE(publisher.sent.size(), size_t(2));
  }

  // init() has already called validateLogin() on this form. A second connection would run the
  // handler twice for one click, and only a real click can show that.
  void reopening_does_not_connect_login_twice() {
    validateLogin(&form->ui.login, kLogPath, &form->window);
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    QTest::mouseClick(form->ui.btnlogin, Qt::LeftButton);
    QTRY_VERIFY(!login_check_running());
    QCOMPARE(publisher.sent.size(), size_t(2));
  }

 private:
  // What a restart of the panel leaves: a new form and login page, knowing
  // only what the files say.
  void restart() {
    // Only the form and its page are new. The publisher and the clock go on, so the commands
    // already sent stay in the count and time does not jump.
    form = std::make_unique<panel_test::FormWindow>();
    form->ui.stackedWidget->setCurrentWidget(form->ui.page_7);
    QObject::connect(&login_signals(), &LoginSignals::accepted, &form->window,
                     [this] { open_settings_after_login(&form->ui, &publisher); });
    validateLogin(&form->ui.login, kLogPath, &form->window);
  }

  // One touch on Login, waited for until its answer is on the screen.
  void check() {
    // Calls the handler directly, without the button, then runs the event loop until the check has
    // ended.
    onlogbtnclicked(&form->ui.login, kLogPath);
    QTRY_VERIFY(!login_check_running());
  }
  void enter(const QString& user, const QString& password) {
    form->ui.ltdUsername->setText(user);
    form->ui.ltdPassword->setText(password);
  }

  // The connected lambdas read this member when they are called, not when they are connected, so
  // they act on the form of that moment.
  std::unique_ptr<panel_test::FormWindow> form;
  RecordingPublisher publisher;
};

// Makes the application object that widgets need. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
