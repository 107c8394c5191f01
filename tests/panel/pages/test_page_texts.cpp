// Texts the pages derive from outside data: sensor names and keys, live
// values, document paths.
#include <QtTest>
#include <set>
#include <string>

#include "panel/base/json_variant.h"
#include "panel/pages/document_path.h"
#include "panel/pages/live_value_text.h"
#include "panel/pages/sensor_map.h"

// Table-driven checks of functions that turn text from sensors, replies and file names into what
// the pages show or open. Each _data slot supplies the rows for the slot of the same name, and no
// state passes between the rows.
class TestPageTexts : public QObject {
  Q_OBJECT

 private slots:
  void sensor_map_pairs_names_with_keys_in_catalogue_order();
  void state_key_data();
  void state_key();
  void display_name_data();
  void display_name();
  void live_value_data();
  void live_value();
  void document_path_data();
  void document_path();
};

// Looks at the first row, one in the middle and the last, so a row inserted, removed or moved
// between them shifts a checked index or the total of 56.
void TestPageTexts::sensor_map_pairs_names_with_keys_in_catalogue_order() {
  QCOMPARE(SENSOR_MAP.size(), std::size_t(56));
  QCOMPARE(QString::fromLatin1(SENSOR_MAP[0].key), QStringLiteral("ENGLD"));
  QCOMPARE(QString::fromLatin1(SENSOR_MAP[21].name), QStringLiteral("OxygenSensor7"));
  QCOMPARE(QString::fromLatin1(SENSOR_MAP[21].key), QStringLiteral("O2S7"));
  QCOMPARE(QString::fromLatin1(SENSOR_MAP[55].name), QStringLiteral("ReferenceEngineTorque"));
  QCOMPARE(QString::fromLatin1(SENSOR_MAP[55].key), QStringLiteral("REFTORQ"));
  std::set<std::string> names;
  // Stored as std::string, so names are compared by content and not by pointer. A name used twice
  // would leave fewer than 56.
  for (const SensorMapRow& row : SENSOR_MAP) names.insert(row.name);
  QCOMPARE(names.size(), std::size_t(56));
}

// The match is exact, including case and spaces. A text that isn't a known name comes back
// unchanged, so a short key such as ENGLD passes through as itself.
void TestPageTexts::state_key_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("key");
  QTest::newRow("known") << "Engine Load" << "ENGLD";
  QTest::newRow("known, no space") << "FuelRail PressureDiesel" << "FRLDSL";
  QTest::newRow("unknown is its own key") << "Horn Relay" << "Horn Relay";
  QTest::newRow("case counts") << "engine load" << "engine load";
  QTest::newRow("a short key is not a name") << "ENGLD" << "ENGLD";
}

void TestPageTexts::state_key() {
  QFETCH(QString, name);
  QFETCH(QString, key);
  QCOMPARE(sensor_state_key(name), key);
}

// Known names get a capital after a space or a digit, and small letters elsewhere: in TempB1S1 the
// B follows a letter and is lowered, while the S follows a digit and stays. Unknown names are left
// as they are, capitals and underscores included.
void TestPageTexts::display_name_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("shown");
  QTest::newRow("already title case") << "Engine Load" << "Engine Load";
  QTest::newRow("inner capitals lowered") << "MassAir FlowRate" << "Massair Flowrate";
  QTest::newRow("digit ends a word") << "OxygenSensor7" << "Oxygensensor7";
  QTest::newRow("letter after digit raised") << "Catalyst TempB1S1" << "Catalyst Tempb1S1";
  QTest::newRow("unknown unchanged") << "my_horn RELAY" << "my_horn RELAY";
}

void TestPageTexts::display_name() {
  QFETCH(QString, name);
  QFETCH(QString, shown);
  QCOMPARE(sensor_display_name(name), shown);
}

void TestPageTexts::live_value_data() {
  // Values as the agent writes them, read back the way the panel parses replies.
  QTest::addColumn<QByteArray>("json");
  // Numbers are shown in their shortest form with at least one decimal: 812.50 becomes 812.5,
  // while 800.00 and the integer 5 keep one zero. Null is shown as "--", like a sensor that gave
  // no answer; other texts pass unchanged.
  QTest::addColumn<QString>("text");
  QTest::newRow("two decimals trimmed") << QByteArray("812.50") << "812.5";
  QTest::newRow("whole keeps .0") << QByteArray("800.00") << "800.0";
  QTest::newRow("negative whole") << QByteArray("-40.00") << "-40.0";
  QTest::newRow("shortest round trip") << QByteArray("12.35") << "12.35";
  QTest::newRow("zero") << QByteArray("0.00") << "0.0";
  QTest::newRow("integer") << QByteArray("5") << "5.0";
  QTest::newRow("no answer text") << QByteArray("\"--\"") << "--";
  QTest::newRow("other text unchanged") << QByteArray("\"n/a\"") << "n/a";
  QTest::newRow("null") << QByteArray("null") << "--";
}

void TestPageTexts::live_value() {
  QFETCH(QByteArray, json);
  QFETCH(QString, text);
  // Goes through the same conversion as a reply, because a JSON integer and a JSON decimal can
  // arrive as different variant types.
  const QVariant value = json_to_variant(nlohmann::json::parse(json.toStdString()));
  QCOMPARE(live_value_text(value), text);
}

// Both parts end up in a file path, so a refused one gives an empty path instead of a corrected
// one. Slashes and leading dots could lead out of the engine type's folder. The wide digit counts
// as a digit in Unicode but not in ASCII, so a general digit test would let it through.
void TestPageTexts::document_path_data() {
  QTest::addColumn<QString>("engine_type");
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("path");
  const QString dir = QStringLiteral("/opt/quarn/configs/dtc/");
  QTest::newRow("code") << "Maruti" << "P0300" << dir + "Maruti/P0300.pdf";
  QTest::newRow("wiring diagram") << "Jeep" << "Wire" << dir + "Jeep/Wire.pdf";
  QTest::newRow("network code") << "Mahindra" << "U0100" << dir + "Mahindra/U0100.pdf";
  QTest::newRow("engine type with a slash") << "Maruti/../x" << "P0300" << QString();
  QTest::newRow("engine type going up") << ".." << "P0300" << QString();
  QTest::newRow("engine type starting with dots") << "..Jeep" << "P0300" << QString();
  QTest::newRow("empty engine type") << "" << "P0300" << QString();
  QTest::newRow("code with a slash") << "Maruti" << "../Jeep/P0300" << QString();
  QTest::newRow("code with a dot") << "Maruti" << "P0300.pdf" << QString();
  QTest::newRow("code with a space") << "Maruti" << "P0 300" << QString();
  QTest::newRow("code with a wide digit") << "Maruti" << QString::fromUtf8("P０300") << QString();
  QTest::newRow("empty code") << "Maruti" << "" << QString();
  QTest::newRow("overlong code") << "Maruti" << QString(33, QLatin1Char('A')) << QString();
}

void TestPageTexts::document_path() {
  QFETCH(QString, engine_type);
  QFETCH(QString, code);
  QFETCH(QString, path);
  QCOMPARE(dtc_document_path(QStringLiteral("/opt/quarn/configs/dtc/"), engine_type, code), path);
}

// No widgets are used, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPageTexts)
#include "test_page_texts.moc"
