// The sentence the pages show under "No ECU connected" for the cause the
// agent's status packets carry.
#include <QJsonDocument>
#include <QtTest>

#include "panel/pages/no_ecu_cause.h"

namespace {

// Qt's parser doesn't throw: malformed text gives an empty map, so a slip in a packet shows up as
// a wrong notice and not as a parse error.
QVariantMap packet(const char* text) {
  return QJsonDocument::fromJson(QByteArray(text)).toVariant().toMap();
}

// The first line of each notice, and the whole of it when no cause is known.
const QString NO_ECU = QStringLiteral("No ECU connected");

}  // namespace

// Feeds status packets to note_no_ecu_cause() and reads the result from no_ecu_notice(). The cause
// is remembered between the two calls and so also from one row to the next; each row must
// therefore begin with a packet that puts it into a known state.
class TestNoEcuCause : public QObject {
  Q_OBJECT

 private slots:
  void notice_data();
  void notice();
  void later_packets_data();
  void later_packets();
};

void TestNoEcuCause::notice_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("notice");
  const struct {
    const char* cause;
    const char* sentence;
  } causes[] = {
      {"no_interface",
       "The CAN interface is missing: check that the CAN adapter is fitted and connected to the "
       "unit"},
      {"bus_off",
       "The CAN controller is bus-off: check the bit rate in Settings, the wiring and the "
       "termination"},
      {"error_passive",
       "The CAN controller sees damaged frames: check the bit rate in Settings, the wiring and "
       "the termination"},
      {"no_ack",
       "Nothing on the CAN bus acknowledges: check that the cable is plugged into the vehicle's "
       "diagnostic socket"},
      {"quiet_bus", "The CAN bus works but no ECU answers: switch the ignition on"},
      {"refused",
       "The ECU refuses the requests: switch the ignition on with the engine off and wait a "
       "moment"},
  };
  // Each row is named after its cause, which also fills the %1 in the packet. The expected notice
  // is the fixed line, a newline and the sentence.
  for (const auto& c : causes) {
    const QString sentence = QString::fromLatin1(c.sentence);
    QTest::newRow(c.cause) << QStringLiteral(R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"NOECU","CAUSE":"%1"}})")
                                  .arg(QLatin1String(c.cause))
                           << NO_ECU + QLatin1Char('\n') + sentence;
  }
  // The cause counts with this msg too, not just with NOECU.
  QTest::newRow("CANERR with a cause")
      << R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"CANERR","CAUSE":"no_interface"}})"
      << NO_ECU + QStringLiteral("\nThe CAN interface is missing: check that the CAN adapter is "
                                 "fitted and connected to the unit");
  QTest::newRow("no cause") << R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"NOECU"}})" << NO_ECU;
  // A cause that isn't in the table is not shown raw; the notice falls back to the fixed line. The
  // next row does the same for a number in place of a text.
  QTest::newRow("unknown cause")
      << R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"NOECU","CAUSE":"gremlins"}})" << NO_ECU;
  QTest::newRow("cause not a text")
      << R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"NOECU","CAUSE":3}})" << NO_ECU;
}

void TestNoEcuCause::notice() {
  QFETCH(QString, text);
  QFETCH(QString, notice);
  // An ECU packet clears the cause left by the row before. Without it the rows that expect the
  // bare line would see the previous sentence.
  note_no_ecu_cause(packet(R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})"));
  note_no_ecu_cause(packet(text.toUtf8().constData()));
  QCOMPARE(no_ecu_notice(), notice);
}

// After a "NOECU" with a cause, which later packets keep or drop it.
void TestNoEcuCause::later_packets_data() {
  // Packets with TYP 1 and CMD 0 settle the cause anew, so they drop it when they bring none.
  // Replies to other commands leave it alone, even an error such as NORES. The relay packet also
  // has CMD 0 but TYP 2, so both fields have to be looked at.
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("kept");
  QTest::newRow("ECU") << R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})" << false;
  QTest::newRow("NOECU without a cause")
      << R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"NOECU"}})" << false;
  QTest::newRow("NORES") << R"({"TYP":1,"CMD":1,"ERROR":1,"DATA":{"msg":"NORES"}})" << true;
  QTest::newRow("live reply") << R"({"TYP":1,"CMD":2,"DATA":{"SPD":"--"}})" << true;
  QTest::newRow("relay packet") << R"({"TYP":2,"CMD":0})" << true;
}

void TestNoEcuCause::later_packets() {
  QFETCH(QString, text);
  QFETCH(bool, kept);
  note_no_ecu_cause(
      packet(R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"NOECU","CAUSE":"quiet_bus"}})"));
  note_no_ecu_cause(packet(text.toUtf8().constData()));
  // Any text beyond the fixed line means that the cause was kept.
  QCOMPARE(no_ecu_notice() != NO_ECU, kept);
}

// Texts alone are tested, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestNoEcuCause)
#include "test_no_ecu_cause.moc"
