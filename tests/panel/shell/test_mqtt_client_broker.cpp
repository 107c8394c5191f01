// The panel's client against a real broker on a private port.
#include <QSignalSpy>
#include <QtTest>

#include "panel/shell/broker_host.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/mqtt_client_thread.h"
#include "panel_test_support.h"
#include "private_broker.h"

using namespace private_broker;

// Both broker cases subscribe an observer before the panel starts and read the panel's behaviour
// from what reaches it. The choice of host is also tested alone, with a made-up resolver and no
// broker.
class TestMqttClientBroker : public QObject {
  Q_OBJECT

 private slots:
  void announces_itself_and_follows_the_agent_across_restarts();
  void choice_of_the_broker_host_data();
  void choice_of_the_broker_host();
  void localhost_that_does_not_resolve_falls_back_to_the_loopback_address();
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Steps on by one character and not by the length of part, so overlapping matches count: "aa" is
  // found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void TestMqttClientBroker::announces_itself_and_follows_the_agent_across_restarts() {
  Broker broker;
  QVERIFY(broker.start());
  const int port = broker.port;
  Observer observer(port, "observer");
  // Must come before panel.start(): CMD 3 is not retained, so an observer arriving later would
  // never see it.
  observer.connect_and_subscribe(kCommandTopic);

  MQTTBridge bridge;
  // The spies are connected before the thread starts, since a signal sent earlier would not be
  // counted.
  QSignalSpy agent_messages(&bridge, &MQTTBridge::message_received);
  // Each time the idle commands of a connection are out, pages may ask again.
  QSignalSpy link_ready(&bridge, &MQTTBridge::link_ready);
  MQTTClientThread panel(bridge, "localhost", port);
  QCOMPARE(panel.current_state(), MQTTState::INIT);
  panel.start();

  QTRY_COMPARE_WITH_TIMEOUT(observer.messages().size(), size_t(2), kWaitMs);
  const auto first = observer.messages();
  QCOMPARE(first[0].text, std::string(R"({"TYP": 1, "CMD": 3})"));
  QCOMPARE(first[0].qos, 0);
  QCOMPARE(first[1].text, std::string(R"({"TYP": 1, "CMD": 11})"));
  QCOMPARE(first[1].qos, 1);
  QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::WAIT, kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(link_ready.count(), 1, kWaitMs);

  // A status packet of the agent reaches the GUI side as a parsed object.
  observer.client.publish("dt/app_to_ui/resp", R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})",
                          1, false)->wait();
  QTRY_COMPARE_WITH_TIMEOUT(agent_messages.count(), 1, kWaitMs);
  // The signal's argument is itself a QVariant and the spy wraps it in another, so one layer comes
  // off before toMap().
  const QVariantMap packet = agent_messages.first().first().value<QVariant>().toMap();
  QCOMPARE(packet.value("DATA").toMap().value("msg").toString(), QStringLiteral("ECU"));

  // Publishes of the GUI thread go out unretained with QoS 0.
  panel.publish(kCommandTopic, R"({"TYP": 1, "CMD": 2})");
  QTRY_COMPARE_WITH_TIMEOUT(observer.messages().size(), size_t(3), kWaitMs);
  QCOMPARE(observer.messages()[2].text, std::string(R"({"TYP": 1, "CMD": 2})"));

  // A newcomer gets only what the broker kept. Of the three commands sent so far that is CMD 11
  // alone. The retained mark has to be checked here, because the broker clears it on copies sent
  // to clients already subscribed.
  Observer late(port, "late");
  late.connect_and_subscribe(kCommandTopic);
  QTRY_COMPARE_WITH_TIMEOUT(late.messages().size(), size_t(1), kWaitMs);
  QCOMPARE(late.messages()[0].text, std::string(R"({"TYP": 1, "CMD": 11})"));
  QVERIFY(late.messages()[0].retained);

  QSignalSpy link_lost(&bridge, &MQTTBridge::link_lost);
  broker.stop();
  QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::DISCONNECTED, kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(link_lost.count() >= 1, kWaitMs);
  QVERIFY(broker.start());
  // Three messages from before the restart and two from the new connection, again in the order CMD
  // 3, CMD 11.
  QTRY_COMPARE_WITH_TIMEOUT(observer.messages().size(), size_t(5), kWaitMs);
  const auto again = observer.messages();
  QCOMPARE(again[3].text, std::string(R"({"TYP": 1, "CMD": 3})"));
  QCOMPARE(again[4].text, std::string(R"({"TYP": 1, "CMD": 11})"));
  QCOMPARE(again[4].qos, 1);
  QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::WAIT, kWaitMs);
  // Once per connection, so the outage itself must not add to the count.
  QTRY_COMPARE_WITH_TIMEOUT(link_ready.count(), 2, kWaitMs);
}

void TestMqttClientBroker::choice_of_the_broker_host_data() {
  QTest::addColumn<QString>("host");
  QTest::addColumn<bool>("resolves");
  QTest::addColumn<QString>("used");
  QTest::newRow("localhost resolves") << "localhost" << true << "localhost";
  QTest::newRow("localhost does not") << "localhost" << false << "127.0.0.1";
  // Only localhost has a fallback: another name is passed on even when it does not resolve.
  QTest::newRow("another name is kept") << "broker.example" << false << "broker.example";
  QTest::newRow("an address is kept") << "127.0.0.1" << true << "127.0.0.1";
}

void TestMqttClientBroker::choice_of_the_broker_host() {
  QFETCH(QString, host);
  QFETCH(bool, resolves);
  QFETCH(QString, used);
  std::vector<std::string> asked;
  const std::string chosen = broker_host_to_use(host.toStdString(), [&](const std::string& name) {
    asked.push_back(name);
    return resolves;
  });
  QCOMPARE(QString::fromStdString(chosen), used);
  // At most one lookup for each choice. None is fine too, as a host that is kept anyway need not
  // be asked about.
  QVERIFY(asked.size() <= 1);
  // The real resolver knows the loopback address whatever the system's files say.
  QVERIFY(host_resolves("127.0.0.1"));
}

// With a resolver that does not know "localhost" the panel still reaches the
// broker (on 127.0.0.1), across a broker restart, and says so once.
void TestMqttClientBroker::localhost_that_does_not_resolve_falls_back_to_the_loopback_address() {
  Broker broker;
  QVERIFY(broker.start());
  Observer observer(broker.port, "observer");
  observer.connect_and_subscribe(kCommandTopic);
  panel_test::StdoutCapture output;
  MQTTBridge bridge;
  QSignalSpy link_ready(&bridge, &MQTTBridge::link_ready);
  // Atomic because the client's own thread may call the resolver while the test's thread is
  // running.
  std::atomic<int> asked{0};
  {
    // The inner block ends the panel before its output is read, and before the counter its
    // resolver refers to goes away.
    MQTTClientThread panel(bridge, "localhost", broker.port);
    // Set before start(), so that the first connection already uses it.
    panel.resolves = [&](const std::string& name) {
      ++asked;
      return name != "localhost";
    };
    panel.start();
    QTRY_COMPARE_WITH_TIMEOUT(link_ready.count(), 1, kWaitMs);
    // The two idle commands arrived, so the fallback address led to the real broker.
    QCOMPARE(observer.messages().size(), size_t(2));
    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::DISCONNECTED, kWaitMs);
    QVERIFY(broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(link_ready.count(), 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(observer.messages().size(), size_t(4), kWaitMs);
  }
  const std::string log = output.text();
  QVERIFY(asked.load() >= 1);
  // Two connections were made in this case, yet the notice may appear only once.
  QCOMPARE(count_of(log, "[MQTT] localhost does not resolve: connecting to 127.0.0.1 instead"), size_t(1));
}

// Runs with an event loop but no GUI, so it needs no display.
QTEST_GUILESS_MAIN(TestMqttClientBroker)
#include "test_mqtt_client_broker.moc"
