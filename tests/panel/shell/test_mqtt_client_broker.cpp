// The panel's client against a real broker on a private port.
#include <QSignalSpy>
#include <QtTest>

#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/mqtt_client_thread.h"
#include "private_broker.h"

using namespace private_broker;

class TestMqttClientBroker : public QObject {
  Q_OBJECT

 private slots:
  void announces_itself_and_follows_the_agent_across_restarts();
};

void TestMqttClientBroker::announces_itself_and_follows_the_agent_across_restarts() {
  Broker broker;
  QVERIFY(broker.start());
  const int port = broker.port;
  Observer observer(port, "observer");
  observer.connect_and_subscribe(kCommandTopic);

  MQTTBridge bridge;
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
  const QVariantMap packet = agent_messages.first().first().value<QVariant>().toMap();
  QCOMPARE(packet.value("DATA").toMap().value("msg").toString(), QStringLiteral("ECU"));

  // Publishes of the GUI thread go out unretained with QoS 0.
  panel.publish(kCommandTopic, R"({"TYP": 1, "CMD": 2})");
  QTRY_COMPARE_WITH_TIMEOUT(observer.messages().size(), size_t(3), kWaitMs);
  QCOMPARE(observer.messages()[2].text, std::string(R"({"TYP": 1, "CMD": 2})"));

  Observer late(port, "late");
  late.connect_and_subscribe(kCommandTopic);
  QTRY_COMPARE_WITH_TIMEOUT(late.messages().size(), size_t(1), kWaitMs);
  QCOMPARE(late.messages()[0].text, std::string(R"({"TYP": 1, "CMD": 11})"));
  QVERIFY(late.messages()[0].retained);

  broker.stop();
  QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::DISCONNECTED, kWaitMs);
  QVERIFY(broker.start());
  QTRY_COMPARE_WITH_TIMEOUT(observer.messages().size(), size_t(5), kWaitMs);
  const auto again = observer.messages();
  QCOMPARE(again[3].text, std::string(R"({"TYP": 1, "CMD": 3})"));
  QCOMPARE(again[4].text, std::string(R"({"TYP": 1, "CMD": 11})"));
  QCOMPARE(again[4].qos, 1);
  QTRY_COMPARE_WITH_TIMEOUT(panel.current_state(), MQTTState::WAIT, kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(link_ready.count(), 2, kWaitMs);
}

QTEST_GUILESS_MAIN(TestMqttClientBroker)
#include "test_mqtt_client_broker.moc"
