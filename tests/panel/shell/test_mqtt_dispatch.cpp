/*
 * Hands topic and payload pairs straight to dispatch_mqtt_message(), with no broker or client
 * thread, and watches the bridge's two signals with spies. The topic decides which signal may
 * fire, and the payload decides the type of the value it carries. Signals are counted right after
 * the call without waiting, so dispatch has to emit before it returns. Each test builds its own
 * bridge, so no counts carry over from one row to the next.
 */
#include <QSignalSpy>
#include <QtTest>

#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/mqtt_message_dispatch.h"

namespace {
// Messages on the agent topic come out as message_received, those on the update topic as
// ota_received. The command topic is the one the panel itself publishes on, and it raises neither
// signal.
const std::string kAgentTopic = "dt/app_to_ui/resp";
const std::string kUpdateTopic = "dt/fota_to_ui/resp";
const std::string kCommandTopic = "dt/ui_to_app/cmd";
}  // namespace

class TestMqttDispatch : public QObject {
  Q_OBJECT

 private slots:
  void routing_data();
  void routing();
  void agent_object_arrives_parsed();
  void agent_bytes_arrive_unchanged();
  void nesting_data();
  void nesting();
};

// Agent payloads fall back in steps: JSON becomes its Qt value, other valid UTF-8 a string,
// anything else a byte array, with one signal in each case. Update payloads have no such fallback:
// what is not JSON raises no signal.
void TestMqttDispatch::routing_data() {
  QTest::addColumn<QByteArray>("topic");
  QTest::addColumn<QByteArray>("payload");
  QTest::addColumn<int>("agent_signals");
  QTest::addColumn<int>("update_signals");
  QTest::addColumn<int>("type");  // of the one emitted value; -1 when none

  const QByteArray agent(kAgentTopic.c_str());
  const QByteArray update(kUpdateTopic.c_str());
  const QByteArray status = R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})";
  QTest::newRow("agent JSON object") << agent << status << 1 << 0 << int(QMetaType::QVariantMap);
  QTest::newRow("agent plain word") << agent << QByteArray("hello") << 1 << 0 << int(QMetaType::QString);
  // Empty input is not valid JSON but is valid text, so it still raises one signal.
  QTest::newRow("agent empty payload") << agent << QByteArray() << 1 << 0 << int(QMetaType::QString);
  // The byte 0xff never occurs in UTF-8, so this payload can be neither JSON nor text.
  QTest::newRow("agent not UTF-8") << agent << QByteArray("\xff\xfe\x01", 3) << 1 << 0
                                   << int(QMetaType::QByteArray);
  // A bare number is a complete JSON document, so it arrives as an integer and not as the string
  // "5".
  QTest::newRow("agent JSON number") << agent << QByteArray("5") << 1 << 0 << int(QMetaType::LongLong);
  QTest::newRow("update JSON object") << update << QByteArray(R"({"cmd":1})") << 0 << 1
                                      << int(QMetaType::QVariantMap);
  QTest::newRow("update plain word only logged") << update << QByteArray("hello") << 0 << 0 << -1;
  // 0xc3 opens a two-byte sequence, but 0x28 is not a continuation byte, so the text is invalid.
  QTest::newRow("update not UTF-8 only logged") << update << QByteArray("\xc3\x28", 2) << 0 << 0 << -1;
  QTest::newRow("own command ignored") << QByteArray(kCommandTopic.c_str())
                                       << QByteArray(R"({"TYP": 1, "CMD": 11})") << 0 << 0 << -1;
}

void TestMqttDispatch::routing() {
  QFETCH(QByteArray, topic);
  QFETCH(QByteArray, payload);
  QFETCH(int, agent_signals);
  QFETCH(int, update_signals);
  QFETCH(int, type);
  MQTTBridge bridge;
  QSignalSpy agent(&bridge, &MQTTBridge::message_received);
  QSignalSpy update(&bridge, &MQTTBridge::ota_received);
  dispatch_mqtt_message(bridge, topic.toStdString(), payload.toStdString());
  QCOMPARE(agent.count(), agent_signals);
  QCOMPARE(update.count(), update_signals);
  // Rows with type -1 expect both spies to be empty, and first() on an empty list is not allowed.
  // Otherwise the value is taken from whichever spy recorded the signal.
  if (type >= 0) {
    const QVariant value = (agent.isEmpty() ? update : agent).first().first().value<QVariant>();
    QCOMPARE(value.typeId(), type);
  }
}

// JSON integers are read back as 64-bit values, and the inner DATA object as a map inside the map.
void TestMqttDispatch::agent_object_arrives_parsed() {
  MQTTBridge bridge;
  QSignalSpy agent(&bridge, &MQTTBridge::message_received);
  dispatch_mqtt_message(bridge, kAgentTopic, R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})");
  QCOMPARE(agent.count(), 1);
  const QVariantMap packet = agent.first().first().value<QVariant>().toMap();
  QCOMPARE(packet.value("TYP").toLongLong(), 1);
  QCOMPARE(packet.value("CMD").toLongLong(), 0);
  QCOMPARE(packet.value("ERROR").toLongLong(), 0);
  QCOMPARE(packet.value("DATA").toMap().value("msg").toString(), QStringLiteral("ECU"));
}

void TestMqttDispatch::agent_bytes_arrive_unchanged() {
  MQTTBridge bridge;
  QSignalSpy agent(&bridge, &MQTTBridge::message_received);
  // The length is given because the middle byte is zero: without it the string would end after the
  // first byte. The same holds for the expected QByteArray.
  const std::string bytes("\x80\x00\xff", 3);
  dispatch_mqtt_message(bridge, kAgentTopic, bytes);
  QCOMPARE(agent.first().first().value<QVariant>().toByteArray(), QByteArray(bytes.data(), 3));
}

// The limit lies between 100 and 101 levels. Beyond it an agent payload still arrives, as unparsed
// text, while an update payload raises no signal.
void TestMqttDispatch::nesting_data() {
  QTest::addColumn<QByteArray>("topic");
  QTest::addColumn<int>("depth");
  QTest::addColumn<int>("agent_signals");
  QTest::addColumn<int>("update_signals");
  QTest::addColumn<int>("type");  // of the one emitted value; -1 when none
  const QByteArray agent(kAgentTopic.c_str());
  const QByteArray update(kUpdateTopic.c_str());
  QTest::newRow("agent, deepest kept") << agent << 100 << 1 << 0 << int(QMetaType::QVariantList);
  QTest::newRow("agent, one level more is text") << agent << 101 << 1 << 0 << int(QMetaType::QString);
  QTest::newRow("agent, far too deep") << agent << 500000 << 1 << 0 << int(QMetaType::QString);
  QTest::newRow("update, deepest kept") << update << 100 << 0 << 1 << int(QMetaType::QVariantList);
  QTest::newRow("update, far too deep only logged") << update << 500000 << 0 << 0 << -1;
}

// Valid JSON nested so deep that turning it into Qt values would exhaust the
// network thread's stack.
void TestMqttDispatch::nesting() {
  QFETCH(QByteArray, topic);
  QFETCH(int, depth);
  QFETCH(int, agent_signals);
  QFETCH(int, update_signals);
  QFETCH(int, type);
  // Depth 3 gives "[[[]]]". Depth 500000 gives a million characters, all of them valid JSON, so
  // nesting alone decides the result.
  const std::string payload = std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
  MQTTBridge bridge;
  QSignalSpy agent(&bridge, &MQTTBridge::message_received);
  QSignalSpy update(&bridge, &MQTTBridge::ota_received);
  dispatch_mqtt_message(bridge, topic.toStdString(), payload);
  QCOMPARE(agent.count(), agent_signals);
  QCOMPARE(update.count(), update_signals);
  if (type >= 0) {
    const QVariant value = (agent.isEmpty() ? update : agent).first().first().value<QVariant>();
    QCOMPARE(value.typeId(), type);
  }
}

QTEST_MAIN(TestMqttDispatch)
#include "test_mqtt_dispatch.moc"
