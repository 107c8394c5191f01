#include <sodium.h>

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "panel/shell/sidebar_clicks.h"
#include "panel/widgets/login.h"
#include "panel/widgets/login_throttle.h"
#include "panel/widgets/ui_form.h"
#include "panel_test_support.h"

using namespace panel_test;

namespace {

const QString kLogPath = QStringLiteral("/opt/quarn/configs/log.json");
const char* const kPassword = "s3cret-Pass";

std::string password_hash(const char* password) {
  char hash[crypto_pwhash_STRBYTES];
  // The smallest cost keeps the tests quick; the check reads the cost from the hash.
  if (crypto_pwhash_str(hash, password, std::strlen(password), crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0)
    qFatal("cannot hash");
  return hash;
}

void write_login(const std::string& usr, const std::string& pss) {
  write_file(config_file("log.json"), "{\"usr\": \"" + usr + "\", \"pss\": \"" + pss + "\"}");
}

}  // namespace

class TestLogin : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(sodium_init() >= 0); }

  void init() {
    clear_config_dir();
    write_login("admin", password_hash(kPassword));
    write_file(config_file("config.json"), R"({"can_port": {"BR": 500000}})");
    ui = Ui_Form{};
    window = std::make_unique<QWidget>();
    ui.setupUi(window.get());
    publisher = RecordingPublisher{};
    ui.stackedWidget->setCurrentWidget(ui.page_7);
    // As the shell does: a passed login opens the settings.
    QObject::connect(&login_signals(), &LoginSignals::accepted, window.get(),
                     [this] { open_settings_after_login(&ui, &publisher); });
    validateLogin(&ui, kLogPath, window.get());
    login_throttle().record_success();
    set_login_clock(nullptr);
  }

  void success_sends_idle_commands_then_opens_settings() {
    enter(QStringLiteral("  admin "), QString::fromLatin1(kPassword));
    StdoutCapture output;
    BoxAnswerer answerer;
    QSignalSpy accepted(&login_signals(), &LoginSignals::accepted);
    QTest::mouseClick(ui.btnlogin, Qt::LeftButton);
    // The check runs beside the GUI thread: the call has returned before it ends.
    QVERIFY(login_check_running());
    QVERIFY(!ui.btnlogin->isEnabled());
    QVERIFY(publisher.sent.empty());
    QTRY_VERIFY(!login_check_running());
    QVERIFY(ui.btnlogin->isEnabled());
    QCOMPARE(accepted.count(), 1);
    QVERIFY(answerer.seen.empty());
    QCOMPARE(publisher.sent.size(), size_t(2));
    QCOMPARE(publisher.sent[0].second, std::string(R"({"TYP": 1, "CMD": 3})"));
    QCOMPARE(publisher.sent[1].second, std::string(R"({"TYP": 1, "CMD": 11})"));
    QCOMPARE(publisher.sent[1].first, std::string("dt/ui_to_app/cmd"));
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page_6);
    QVERIFY(output.text().find(kPassword) == std::string::npos);
  }

  void settings_stay_closed_when_config_json_is_unreadable() {
    write_file(config_file("config.json"), "{");
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    check();
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page_7);
  }

  void wrong_entries_are_named_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no user name") << "" << kPassword << "Enter Username";
    QTest::newRow("only spaces as user name") << "   " << kPassword << "Enter Username";
    QTest::newRow("no password") << "admin" << "" << "Enter Password";
    QTest::newRow("user name in another case") << "Admin" << kPassword << "Username Incorrect";
    QTest::newRow("wrong user and password") << "root" << "x" << "Username Incorrect";
    QTest::newRow("password in another case") << "admin" << "S3CRET-PASS" << "Password Incorrect";
    QTest::newRow("password cut short") << "admin" << "s3cret" << "Password Incorrect";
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
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page_7);
    QCOMPARE(ui.ltdUsername->text(), user);
  }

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
    enter(QStringLiteral("admin"), pss.isEmpty() ? QStringLiteral("x") : pss);
    BoxAnswerer answerer;
    StdoutCapture output;
    check();
    const std::string text = output.text();
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].text, QStringLiteral("The login file cannot be used.\n"
                                                   "Create one on the unit with:\nprovision-login USER"));
    QVERIFY(publisher.sent.empty());
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page_7);
    QVERIFY(text.find("[Error] Failed to load log.json:") != std::string::npos);
    QVERIFY(text.find("provision-login") != std::string::npos);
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
    QCOMPARE(config_dir_names(), std::vector<std::string>{"config.json"});
  }

  // Five failures in a row: each further attempt waits, twice as long after
  // every failure; the right entries during a wait are not even checked.
  void failures_in_a_row_are_throttled() {
    std::int64_t now = 0;
    set_login_clock([&now] { return now; });
    BoxAnswerer answerer;
    enter(QStringLiteral("admin"), QStringLiteral("guess"));
    for (int i = 0; i < 5; ++i) check();
    QCOMPARE(answerer.seen.size(), size_t(5));
    QCOMPARE(answerer.seen[3].text, QStringLiteral("Password Incorrect"));
    QCOMPARE(answerer.seen[4].text, QStringLiteral("Password Incorrect\nTry again in 30 s"));

    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    now += 29500;
    check();
    QCOMPARE(answerer.seen.back().text, QStringLiteral("Try again in 1 s"));
    QVERIFY(publisher.sent.empty());

    now += 500;
    enter(QStringLiteral("root"), QStringLiteral("guess"));
    check();
    QCOMPARE(answerer.seen.back().text, QStringLiteral("Username Incorrect\nTry again in 60 s"));
    now += 60000;
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    check();
    QCOMPARE(publisher.sent.size(), size_t(2));
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page_6);

    // A success starts the count again.
    ui.stackedWidget->setCurrentWidget(ui.page_7);
    enter(QStringLiteral("admin"), QStringLiteral("guess"));
    check();
    QCOMPARE(answerer.seen.back().text, QStringLiteral("Password Incorrect"));
  }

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
    for (int i = 0; i < failures; ++i) throttle.record_failure(1000);
    QCOMPARE(throttle.seconds_left(1000), seconds);
    QCOMPARE(throttle.seconds_left(1000 + seconds * 1000), 0);
  }

  void an_edit_of_the_file_counts_at_once() {
    write_login("operator", password_hash("other"));
    enter(QStringLiteral("operator"), QStringLiteral("other"));
    check();
    QCOMPARE(publisher.sent.size(), size_t(2));
  }

  void a_file_from_the_provisioning_command_lets_the_user_in() {
    QProcess provision;
    provision.start(QStringLiteral(PROVISION_LOGIN), {QStringLiteral("service"), kLogPath});
    QVERIFY(provision.waitForStarted());
    provision.write("Long pass phrase\n");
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

  void reopening_does_not_connect_login_twice() {
    validateLogin(&ui, kLogPath, window.get());
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    QTest::mouseClick(ui.btnlogin, Qt::LeftButton);
    QTRY_VERIFY(!login_check_running());
    QCOMPARE(publisher.sent.size(), size_t(2));
  }

 private:
  // One touch on Login, waited for until its answer is on the screen.
  void check() {
    onlogbtnclicked(&ui, kLogPath);
    QTRY_VERIFY(!login_check_running());
  }
  void enter(const QString& user, const QString& password) {
    ui.ltdUsername->setText(user);
    ui.ltdPassword->setText(password);
  }

  std::unique_ptr<QWidget> window;
  Ui_Form ui;
  RecordingPublisher publisher;
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
