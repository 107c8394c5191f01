// The panel's client against a broker that checks logins as on the board:
// the product's ACL, a password file, the panel's login file named by
// QUARN_MQTT_CREDENTIALS.
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <mqtt/async_client.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/mqtt_login.h"
#include "panel/shell/broker_login.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/mqtt_client_thread.h"
#include "panel_test_support.h"
#include "private_broker.h"

namespace {

using private_broker::free_port;
using private_broker::kWaitMs;
using private_broker::port_accepts;

// init() puts both passwords into the broker's password file. The agent's client and the panel's
// login files then use them in clear text.
const char* const kAgentPassword = "agent-Login-4d2e7";
const char* const kPanelPassword = "panel-Login-8c1f3";

// A client logged in as the agent: reads the panel's commands, may publish
// the agent's replies.
class AgentSide {
 public:
  // The message callback runs on a thread of the MQTT library, not the test's, so it takes the
  // mutex before it touches received. It is set before any connect, so no message can arrive
  // without a place to go.
  explicit AgentSide(int port) : client("tcp://127.0.0.1:" + std::to_string(port), "agent-side") {
    client.set_message_callback([this](mqtt::const_message_ptr message) {
      std::lock_guard<std::mutex> lock(mutex);
      received.push_back(message->to_string());
    });
  }
  // disconnect() throws when the client is not connected, for example after a failed connect. The
  // exception is stopped here because one that leaves a destructor ends the program.
  ~AgentSide() {
    try {
      client.disconnect()->wait();
    } catch (const mqtt::exception&) {
    }
  }
  // Returns once the broker has answered the subscribe request. Tests call it before they start
  // the panel, so that the panel's first commands find a subscriber. A refused login comes out of
  // wait() as an exception.
  void connect_and_subscribe() {
    mqtt::connect_options options;
    options.set_user_name("obd-agent");
    options.set_password(kAgentPassword);
    client.connect(options)->wait();
    client.subscribe("dt/ui_to_app/cmd", 1)->wait();
  }
  // Returns a copy made under the lock, so a test can go through it while the callback appends
  // more.
  std::vector<std::string> messages() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }
  mqtt::async_client client;

 private:
  std::mutex mutex;
  std::vector<std::string> received;
};

}  // namespace

// One object serves all the tests. init() renews port and broker for each test and data row, but
// the temporary directory lives as long as the object, so files left by one test are still there
// for the next.
class TestMqttClientLogin : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void logs_in_with_its_login_file();
  void without_its_login_file_is_refused();
  void fifo_or_link_login_file_is_refused_without_a_hang_data();
  void fifo_or_link_login_file_is_refused_without_a_hang();
  void subscribes_to_what_the_acl_lets_it_read();

 private:
  QTemporaryDir dir;
  int port = 0;
  std::unique_ptr<QProcess> broker;
};

void TestMqttClientLogin::init() {
  port = free_port();
  QFile passwords(dir.filePath("passwd"));
  QVERIFY(passwords.open(QIODevice::WriteOnly));
  passwords.write(QStringLiteral("obd-agent:%1\ndiag-panel:%2\n")
                      .arg(kAgentPassword, kPanelPassword)
                      .toUtf8());
  passwords.close();
  // -U replaces the clear-text passwords in the file with hashes, the form the broker checks
  // against. The file is closed first so that its lines have left Qt's buffer.
  QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_passwd"),
                             {QStringLiteral("-U"), dir.filePath("passwd")}),
           0);

  QFile config(dir.filePath("broker.conf"));
  QVERIFY(config.open(QIODevice::WriteOnly));
  // Started as root, mosquitto switches to another account, which could not read files in the
  // private temporary directory. Naming the current account avoids that.
  const passwd* user = ::getpwuid(::getuid());
  QVERIFY(user != nullptr);
  // use_username_as_clientid puts the user name in place of the client id, so two connections with
  // the same login would displace each other. The agent and the panel can stay connected together
  // because their logins differ.
  config.write(QStringLiteral("user %1\nlistener %2 127.0.0.1\nuse_username_as_clientid true\n"
                              "allow_anonymous false\npassword_file %3\nacl_file %4\n")
                   .arg(QString::fromLocal8Bit(user->pw_name))
                   .arg(port)
                   .arg(dir.filePath("passwd"), QStringLiteral(OBD_SOURCE_DIR "/packaging/mosquitto/acl"))
                   .toUtf8());
  config.close();

  broker = std::make_unique<QProcess>();
  broker->setProcessChannelMode(QProcess::MergedChannels);
  broker->start(QStringLiteral(MOSQUITTO_PROGRAM), {QStringLiteral("-c"), dir.filePath("broker.conf")});
  QVERIFY(broker->waitForStarted(kWaitMs));
  // waitForStarted() tells that the process runs, not that its listener is open, so the port is
  // polled until it accepts a connection.
  QTRY_VERIFY_WITH_TIMEOUT(port_accepts(port), kWaitMs);
}

// Runs after a failed init() too, when broker may still be null. The variable is unset first, so
// no login file path carries over to the next test.
void TestMqttClientLogin::cleanup() {
  qunsetenv(mqtt_login::PATH_VARIABLE);
  if (!broker) return;
  broker->terminate();
  broker->waitForFinished(kWaitMs);
  broker.reset();
}

void TestMqttClientLogin::logs_in_with_its_login_file() {
  QFile login(dir.filePath("diag-panel.login"));
  QVERIFY(login.open(QIODevice::WriteOnly));
  login.write(QStringLiteral("username=diag-panel\npassword=%1\n").arg(kPanelPassword).toUtf8());
  login.close();
  // Has to be set before the client thread starts, because the login file is found through this
  // variable.
  qputenv(mqtt_login::PATH_VARIABLE, dir.filePath("diag-panel.login").toUtf8());

  AgentSide agent(port);
  agent.connect_and_subscribe();
  MQTTBridge bridge;
  QSignalSpy agent_messages(&bridge, &MQTTBridge::message_received);
  MQTTClientThread panel(bridge, "localhost", port);
  panel.start();

  // The panel's commands reach the agent's login through the ACL ...
  QTRY_COMPARE_WITH_TIMEOUT(agent.messages().size(), size_t(2), kWaitMs);
  QCOMPARE(agent.messages()[0], std::string(R"({"TYP": 1, "CMD": 3})"));
  QCOMPARE(agent.messages()[1], std::string(R"({"TYP": 1, "CMD": 11})"));
  // The reply below is published without the retain flag, so a panel that has not subscribed by
  // then would miss it.
  QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::WAIT, kWaitMs);
  // ... and the agent's replies the panel.
  agent.client.publish("dt/app_to_ui/resp", R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})",
                       1, false)->wait();
  QTRY_COMPARE_WITH_TIMEOUT(agent_messages.count(), 1, kWaitMs);
  // Merged channels bring the broker's stderr into this output as well, so the password must
  // appear in neither stream.
  QVERIFY(!broker->readAll().contains(kPanelPassword));
}

void TestMqttClientLogin::without_its_login_file_is_refused() {
  // None of the tests creates a file of this name, which matters because they share the directory.
  qputenv(mqtt_login::PATH_VARIABLE, dir.filePath("missing.login").toUtf8());
  // The agent listens although nothing should arrive: a command that got through would show up in
  // its messages.
  AgentSide agent(port);
  agent.connect_and_subscribe();
  MQTTBridge bridge;
  MQTTClientThread panel(bridge, "localhost", port);
  panel.start();
  // The broker refuses the connection before anything is published.
  QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::DISCONNECTED, kWaitMs);
  QCOMPARE(agent.messages().size(), size_t(0));
}

// reason is the text expected between the parentheses of the log line, so each row checks that the
// file was refused for its own kind.
void TestMqttClientLogin::fifo_or_link_login_file_is_refused_without_a_hang_data() {
  QTest::addColumn<bool>("fifo");
  QTest::addColumn<QString>("reason");
  QTest::newRow("FIFO") << true << "a FIFO, not a regular file";
  QTest::newRow("link") << false << "a symbolic link, not a regular file";
}

// A FIFO held the client thread in its open for ever, a link would hand it
// another file: both are refused at once, the broker refuses the client
// without a login, and the thread goes on trying as for any refusal.
void TestMqttClientLogin::fifo_or_link_login_file_is_refused_without_a_hang() {
  QFETCH(bool, fifo);
  QFETCH(QString, reason);
  const QString path = dir.filePath("stand-in.login");
  // Both rows use the same path in the shared directory, and mkfifo() and link() fail on an
  // existing name. Removing a link leaves its target alone; a missing file is no error here.
  QFile::remove(path);
  if (fifo) {
    QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
  } else {
    // The link's target holds a valid login. If the link were followed, the panel would be let in,
    // so a refusal can't come from bad contents.
    QFile real(dir.filePath("real.login"));
    QVERIFY(real.open(QIODevice::WriteOnly));
    real.write(QStringLiteral("username=diag-panel\npassword=%1\n").arg(kPanelPassword).toUtf8());
    real.close();
    QVERIFY(QFile::link(real.fileName(), path));
  }
  qputenv(mqtt_login::PATH_VARIABLE, path.toUtf8());
  MQTTBridge bridge;
  MQTTClientThread panel(bridge, "localhost", port);
  panel.start();
  QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::DISCONNECTED, kWaitMs);
  // apply() is called directly on fresh options to see what the client thread does not expose: the
  // exact log line, and that no user name was set.
  BrokerLogin login;
  mqtt::connect_options options;
  panel_test::StdoutCapture out;
  login.apply(options);
  QCOMPARE(out.text(), "[MQTT] Broker login file " + path.toStdString() + " unusable (" +
                           reason.toStdString() + "): connecting without a login\n");
  QVERIFY(options.get_user_name().empty());
}

// A subscription the ACL does not let the panel read would only be refused.
void TestMqttClientLogin::subscribes_to_what_the_acl_lets_it_read() {
  QFile acl(QStringLiteral(OBD_SOURCE_DIR "/packaging/mosquitto/acl"));
  QVERIFY(acl.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList readable;
  // True while the lines read belong to the diag-panel user. A "user diag-panel" line sets it, the
  // next "user" line with another name clears it, and in between a line "topic read X" adds X to
  // readable. Topics before the first user line are not counted.
  bool panel_section = false;
  while (!acl.atEnd()) {
    const QStringList words = QString::fromUtf8(acl.readLine()).simplified().split(QLatin1Char(' '));
    if (words.size() == 2 && words[0] == QLatin1String("user"))
      panel_section = words[1] == QLatin1String("diag-panel");
    else if (panel_section && words.size() == 3 && words[0] == QLatin1String("topic") &&
             words[1] == QLatin1String("read"))
      readable << words[2];
  }
  QStringList subscribed;
  for (const char* topic : kPanelSubscriptions) subscribed << QString::fromLatin1(topic);
  // Both lists are sorted so that order does not matter. The comparison works in both directions:
  // a subscription without a read rule fails, and so does a read rule without a subscription.
  readable.sort();
  subscribed.sort();
  QCOMPARE(subscribed, readable);
}

QTEST_GUILESS_MAIN(TestMqttClientLogin)
#include "test_mqtt_client_login.moc"
