#include <sodium.h>

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include "panel/shell/ui_form.h"
#include "panel/widgets/login.h"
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
    validateLogin(&ui, kLogPath, &publisher, window.get());
  }

  void success_sends_idle_commands_then_opens_settings() {
    enter(QStringLiteral("  admin "), QString::fromLatin1(kPassword));
    StdoutCapture output;
    BoxAnswerer answerer;
    QTest::mouseClick(ui.btnlogin, Qt::LeftButton);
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
    onlogbtnclicked(&ui, kLogPath, &publisher);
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
    onlogbtnclicked(&ui, kLogPath, &publisher);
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
    onlogbtnclicked(&ui, kLogPath, &publisher);
    const std::string text = output.text();
    QVERIFY(answerer.seen.empty());
    QVERIFY(publisher.sent.empty());
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page_7);
    QVERIFY(text.find("[Error] Failed to load log.json:") != std::string::npos);
    QVERIFY(text.find("provision-login") != std::string::npos);
    if (!pss.isEmpty()) QVERIFY(text.find(pss.toStdString()) == std::string::npos);
  }

  void a_missing_login_file_does_nothing_visible() {
    std::filesystem::remove(config_file("log.json"));
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    BoxAnswerer answerer;
    onlogbtnclicked(&ui, kLogPath, &publisher);
    QVERIFY(answerer.seen.empty());
    QVERIFY(publisher.sent.empty());
  }

  void an_edit_of_the_file_counts_at_once() {
    write_login("operator", password_hash("other"));
    enter(QStringLiteral("operator"), QStringLiteral("other"));
    onlogbtnclicked(&ui, kLogPath, &publisher);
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
    onlogbtnclicked(&ui, kLogPath, &publisher);
    QCOMPARE(publisher.sent.size(), size_t(2));
  }

  void reopening_does_not_connect_login_twice() {
    validateLogin(&ui, kLogPath, &publisher, window.get());
    enter(QStringLiteral("admin"), QString::fromLatin1(kPassword));
    QTest::mouseClick(ui.btnlogin, Qt::LeftButton);
    QCOMPARE(publisher.sent.size(), size_t(2));
  }

 private:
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
