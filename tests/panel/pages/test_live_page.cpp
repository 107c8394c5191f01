// The live page: tiles for shown sensors, two live commands per opening, and
// every reply rewriting every tile.
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "page_test_support.h"
#include <QScrollArea>

#include "panel/base/agent_watch.h"
#include "panel/base/json_variant.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"

namespace {

const std::string LIVE = R"({"TYP": 1, "CMD": 2})";

// The entries differ on purpose: COLTMP is hidden, so it gets no tile, and ENGLD has no unit, so
// its text ends in a bare space ("-- ").
const QByteArray FOUR_SENSORS = R"({"live_page": {"sensor_count": 4, "sensors": [
  {"name": "ENGRPM", "fname": "Engine RPM", "unit": "rpm", "show": 1},
  {"name": "COLTMP", "fname": "Coolant", "unit": "C", "show": 0},
  {"name": "SPD", "fname": "Speed", "unit": "km/h", "show": 1},
  {"name": "ENGLD", "fname": "Engine Load", "show": 1}]}})";

// The text must be valid JSON, because parse() throws on anything else. The page gets the same
// kind of map that its reply handler takes.
QVariantMap packet(const char* text) {
  return json_to_variant(nlohmann::json::parse(text)).toMap();
}

// Texts come in the order of param_labels, which follows the shown sensors of the config file:
// ENGRPM, SPD, ENGLD for the default list.
QStringList value_texts(const DynamicLivePage& live) {
  QStringList texts;
  for (const auto& tile : live.param_labels) texts.append(tile.value_label->text());
  return texts;
}

}  // namespace

// The page widget and the folder are shared by all the tests, while each test makes its own
// DynamicLivePage on that widget.
class TestLivePage : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void opening_builds_tiles_and_sends_two_live_commands();
  void reply_writes_values_data();
  void reply_writes_values();
  void replies_for_other_commands_are_ignored();
  void undecodable_data_keeps_the_tiles();
  void nine_sensors_fill_rows_of_four();
  void unusable_config_still_requests_data();
  void page_says_why_no_values_come_data();
  void page_says_why_no_values_come();
  void opening_without_ecu_says_so();
  void old_values_are_not_shown_as_live();
  void idle_agent_is_asked_again();
  void sensors_the_vehicle_does_not_answer_are_said_data();
  void sensors_the_vehicle_does_not_answer_are_said();

 private:
  QTemporaryDir dir;
  QString config_path;
  QWidget page;
  RecordingPublisher publisher;
};

void TestLivePage::init() {
  QVERIFY(dir.isValid());
  config_path = dir.filePath(QStringLiteral("config.json"));
  // Written before each test because the DynamicLivePage constructor already reads the list. A
  // test that needs another list overwrites the file before it makes its page.
  QVERIFY(write_text_file(config_path, FOUR_SENSORS));
  publisher.sent.clear();
  // This value is kept outside the page object. One test sets it to 1, which would put the "No ECU
  // connected" notice on the pages of later tests.
  set_fi(0);
}

void TestLivePage::opening_builds_tiles_and_sends_two_live_commands() {
  DynamicLivePage live(&page, &publisher, config_path);
  QVERIFY(publisher.sent.empty());  // construction only reads the list
  live.load_live_sensors();

  // Both commands have been sent by the time load_live_sensors() returns, so no wait is needed
  // here.
  QCOMPARE(publisher.texts(), (std::vector<std::string>{LIVE, LIVE}));
  QCOMPARE(value_texts(live), (QStringList{"-- rpm", "-- km/h", "-- "}));
  QStringList names;
  // Name and value labels are both plain QLabels; the style sheet is what tells them apart. If the
  // page changes that text, this search finds no names.
  for (QLabel* label : page.findChildren<QLabel*>())
    if (label->styleSheet() == QStringLiteral("color: blue;")) names.append(label->text());
  QCOMPARE(names, (QStringList{"Engine RPM", "Speed", "Engine Load"}));

  live.load_live_sensors();
  // Each opening sends its own two commands, so two openings give four.
  QCOMPARE(publisher.sent.size(), std::size_t(4));
  QCOMPARE(live.param_labels.size(), 3);  // rebuilt, not appended
}

void TestLivePage::reply_writes_values_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QStringList>("values");
  // Trailing zeros go, but one decimal stays: 812.50 becomes 812.5, 800.00 becomes 800.0, and
  // 12.35 keeps both digits.
  QTest::newRow("agent's two decimals") << QByteArray(R"({"TYP": 1, "CMD": 2, "DATA": {
      "ENGRPM": 812.50, "SPD": 800.00, "ENGLD": 12.35}})")
                                        << QStringList{"812.5 rpm", "800.0 km/h", "12.35 "};
  // SPD is missing from the reply and falls back to "--" instead of keeping its last value. COLTMP
  // has a value but no tile, so it is passed over.
  QTest::newRow("silent sensor and missing member") << QByteArray(R"({"TYP": 1, "CMD": 2, "DATA": {
      "ENGRPM": "--", "COLTMP": 90.00}})")
                                        << QStringList{"-- rpm", "-- km/h", "-- "};
  QTest::newRow("error reply resets every tile")
      << QByteArray(R"({"TYP":1,"CMD":2,"ERROR":1,"DATA":{"msg":"NORES"}})")
      << QStringList{"-- rpm", "-- km/h", "-- "};
  QTest::newRow("reply without DATA") << QByteArray(R"({"TYP": 1, "CMD": 2})")
                                      << QStringList{"-- rpm", "-- km/h", "-- "};
}

void TestLivePage::reply_writes_values() {
  QFETCH(QByteArray, reply);
  QFETCH(QStringList, values);
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  live.load_live_sensors();
  // Every tile gets a number first. Otherwise a row that expects "--" would pass even if the reply
  // under test changed nothing.
  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 1.00, "SPD": 2.00, "ENGLD": 3.00}})"));
  QCOMPARE(value_texts(live), (QStringList{"1.0 rpm", "2.0 km/h", "3.0 "}));

  live.on_mqtt_response(packet(reply.constData()));
  QCOMPARE(value_texts(live), values);
}

void TestLivePage::replies_for_other_commands_are_ignored() {
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  live.load_live_sensors();
  // TYP and CMD must both match. The first packet has the wrong CMD and the second the wrong TYP,
  // and neither may touch the tiles.
  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 1, "DATA": {"ENGRPM": 5.00}})"));
  live.on_mqtt_response(packet(R"({"TYP": 2, "CMD": 2, "DATA": {"ENGRPM": 5.00}})"));
  QCOMPARE(value_texts(live), (QStringList{"-- rpm", "-- km/h", "-- "}));
}

void TestLivePage::undecodable_data_keeps_the_tiles() {
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  live.load_live_sensors();
  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 700.00}})"));
  // DATA that is a list leaves the tiles as they were, unlike a reply without DATA, which resets
  // them to "--".
  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": [1, 2]})"));
  QCOMPARE(value_texts(live), (QStringList{"700.0 rpm", "-- km/h", "-- "}));
}

void TestLivePage::nine_sensors_fill_rows_of_four() {
  QByteArray sensors;
  // Ten entries with number 4 hidden leave nine tiles, which fill the rows as 4 + 4 + 1. A gap
  // left for the hidden entry would give 4, 4 and 1 in other places or counts.
  for (int i = 0; i < 10; ++i)
    sensors += (i ? ", " : "") + QByteArray(R"({"name": "K)") + QByteArray::number(i) +
               R"(", "fname": "F", "show": )" + (i == 4 ? "0" : "1") + "}";
  QVERIFY(write_text_file(config_path, R"({"live_page": {"sensors": [)" + sensors + "]}}"));
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  live.load_live_sensors();

  auto* grid = page.findChild<QGridLayout*>();
  QVERIFY(grid);
  QList<int> per_row(3, 0);
  for (int i = 0; i < grid->count(); ++i) {
    int row, column, rows, columns;
    grid->getItemPosition(i, &row, &column, &rows, &columns);
    // This check also guards the next line: QVERIFY leaves the test on failure, so per_row is not
    // indexed past its three rows.
    QVERIFY(row < 3);
    ++per_row[row];
  }
  QCOMPARE(per_row, (QList<int>{4, 4, 1}));
}

void TestLivePage::unusable_config_still_requests_data() {
  // The text breaks off inside the list, so it cannot be parsed. The page then has no labels but
  // still asks the agent for data.
  QVERIFY(write_text_file(config_path, "{\"live_page\": {\"sensors\": ["));
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  live.load_live_sensors();
  QCOMPARE(publisher.texts(), (std::vector<std::string>{LIVE, LIVE}));
  QCOMPARE(live.param_labels.size(), 0);
  QVERIFY(page.findChildren<QLabel*>().isEmpty());
}

// Instead of a page of "--": what the agent said, until values come again.
void TestLivePage::page_says_why_no_values_come_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QString>("notice");
  QTest::newRow("no ECU detected") << QByteArray(R"({"TYP":1,"CMD":2,"ERROR":1,"DATA":{"msg":"COMER"}})")
                                   << "No ECU connected";
  QTest::newRow("ECU silent") << QByteArray(R"({"TYP":1,"CMD":2,"ERROR":1,"DATA":{"msg":"NORES"}})")
                              << "No response from ECU";
}

void TestLivePage::page_says_why_no_values_come() {
  QFETCH(QByteArray, reply);
  QFETCH(QString, notice);
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  live.load_live_sensors();
  QCOMPARE(live.notice_text(), QString());
  auto* scroll = page.findChild<QScrollArea*>();
  // isHidden() looks at the widget's own hidden flag. isVisible() would be false throughout, as
  // the page itself is not shown in this test.
  QVERIFY(scroll && !scroll->isHidden());

  live.on_mqtt_response(packet(reply.constData()));
  QCOMPARE(live.notice_text(), notice);
  QVERIFY(scroll->isHidden());

  // One reply with values clears the notice and brings the tiles back, without opening the page
  // again.
  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 700.00}})"));
  QCOMPARE(live.notice_text(), QString());
  QVERIFY(!scroll->isHidden());
  QCOMPARE(value_texts(live), (QStringList{"700.0 rpm", "-- km/h", "-- "}));
}

void TestLivePage::opening_without_ecu_says_so() {
  set_fi(1);
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  live.load_live_sensors();
  QCOMPARE(live.notice_text(), QStringLiteral("No ECU connected"));
  QCOMPARE(publisher.texts(), (std::vector<std::string>{LIVE, LIVE}));  // the agent answers for itself

  AgentWatch watch;
  // Emitting the timer's signal directly stands in for waiting out the deadline. With a direct
  // connection the call returns after the connected slots have run in this thread.
  QVERIFY(QMetaObject::invokeMethod(watch.deadline(), "timeout", Qt::DirectConnection));
  live.load_live_sensors();
  // The flag set at the start still says there is no ECU, yet the text changes: a silent agent
  // comes before a missing ECU.
  QCOMPARE(live.notice_text(), QStringLiteral("Diagnostic service not answering"));
  // The page was never handed the watch, so it learns of the silence through shared state. Noting
  // a message keeps that silence from reaching later tests.
  watch.note_message();
}

// A value older than kStaleAfterMs is no longer shown as if live.
void TestLivePage::old_values_are_not_shown_as_live() {
  qint64 now = 1000;
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  // The lambda holds a reference to now, so adding to the variable moves the page's clock and no
  // test has to sleep.
  live.clock = [&now] { return now; };
  live.load_live_sensors();
  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 812.50, "SPD": 3.00}})"));

  // A value exactly kStaleAfterMs old is still shown. One millisecond more, added below, makes it
  // stale.
  now += DynamicLivePage::kStaleAfterMs;
  live.drop_stale_values();
  QCOMPARE(value_texts(live), (QStringList{"812.5 rpm", "3.0 km/h", "-- "}));

  now += 1;
  live.drop_stale_values();
  QCOMPARE(value_texts(live), (QStringList{"-- rpm", "-- km/h", "-- "}));
  // The test calls drop_stale_values() by hand; on an open page this running timer is there to do
  // it once a second.
  QVERIFY(live.stale_timer.isActive());
  QCOMPARE(live.stale_timer.interval(), 1000);

  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 900.00}})"));
  live.drop_stale_values();
  QCOMPARE(value_texts(live), (QStringList{"900.0 rpm", "-- km/h", "-- "}));
}

// An idle heartbeat while the page is current means the agent left live
// mode (restart, lost link, ECU back): the page asks again; "NOECU" says so.
void TestLivePage::idle_agent_is_asked_again() {
  DynamicLivePage live(&page, &publisher, config_path);
  live.request_pause_ms = 0;
  live.load_live_sensors();
  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 700.00}})"));
  // The two commands of the opening are dropped here, so what follows counts only what the status
  // messages cause.
  publisher.sent.clear();

  live.on_agent_status(QStringLiteral("NOECU"));
  QCOMPARE(live.notice_text(), QStringLiteral("No ECU connected"));
  QCOMPARE(value_texts(live), (QStringList{"-- rpm", "-- km/h", "-- "}));
  // There is no point in asking while the ECU is gone, so "NOECU" sends nothing.
  QVERIFY(publisher.sent.empty());

  live.on_agent_status(QStringLiteral("ECU"));
  QCOMPARE(live.notice_text(), QString());
  // A status of "ECU" sends the live command once, not twice as an opening does, and takes the
  // notice away.
  QCOMPARE(publisher.texts(), std::vector<std::string>{LIVE});
}



namespace {

// ecu_info.json as the agent writes it, with the LIVE_PIDS given (a full
// file lists all 56; these keys are what the page looks at).
QByteArray ecu_info(const char* proto, const char* live_pids) {
  // Both arguments go in as raw text. The proto value decides whether the page believes LIVE_PIDS:
  // with "UNKNOWN" the list is ignored.
  return QByteArray(R"({"ECU_INFO": {"VID": "YV1RS61T842000001", "CID": "N/A", "CVN": "N/A",
    "ECUNM": "N/A", "PROTO": ")") + proto + R"(", "BR": 500000}, "LIVE_PIDS": {)" + live_pids + "}}";
}

}  // namespace

// A shown sensor that the identified ECU does not answer reads "not supported
// by this vehicle" (and keeps it through the replies); a chosen one that the
// refresh from the ECU's PIDs turned off is named in one line above the
// tiles. Placeholders, or no file, say nothing of the vehicle.
void TestLivePage::sensors_the_vehicle_does_not_answer_are_said_data() {
  QTest::addColumn<QByteArray>("ecu");
  QTest::addColumn<bool>("refreshed");  // SPD turned off in config.json after the panel started
  QTest::addColumn<QStringList>("values");
  QTest::addColumn<QString>("left_out");
  const char* speed_unsupported = R"("ENGLD": 1, "COLTMP": 1, "ENGRPM": 1, "SPD": 0)";
  QTest::newRow("no file") << QByteArray() << false << QStringList{"812.5 rpm", "14.0 km/h", "3.0 "}
                           << QString();
  // This row has the same LIVE_PIDS as the next one and differs only in PROTO, so the protocol
  // alone makes the difference.
  QTest::newRow("agent's placeholders") << ecu_info("UNKNOWN", speed_unsupported) << false
                                        << QStringList{"812.5 rpm", "14.0 km/h", "3.0 "} << QString();
  QTest::newRow("shown but not answered")
      << ecu_info("ISO15765-4 (29-bit)", speed_unsupported) << false
      << QStringList{"812.5 rpm", "not supported by this vehicle", "3.0 "} << QString();
  // A sensor missing from LIVE_PIDS is treated like one listed with 0.
  QTest::newRow("not in LIVE_PIDS at all")
      << ecu_info("ISO15765-4 (11-bit)", R"("ENGLD": 1, "ENGRPM": 1)") << false
      << QStringList{"812.5 rpm", "not supported by this vehicle", "3.0 "} << QString();
  QTest::newRow("turned off by the refresh")
      << ecu_info("ISO15765-4 (29-bit)", speed_unsupported) << true << QStringList{"812.5 rpm", "3.0 "}
      << "Left out, not supported by this vehicle: Speed";
  // SPD is hidden here too, but the ECU answers it. The choice was then the user's and no line may
  // blame the vehicle.
  QTest::newRow("turned off by the user")
      << ecu_info("ISO15765-4 (29-bit)", R"("ENGLD": 1, "COLTMP": 1, "ENGRPM": 1, "SPD": 1)") << true
      << QStringList{"812.5 rpm", "3.0 "} << QString();
}

void TestLivePage::sensors_the_vehicle_does_not_answer_are_said() {
  QFETCH(QByteArray, ecu);
  QFETCH(bool, refreshed);
  QFETCH(QStringList, values);
  QFETCH(QString, left_out);
  const QString ecu_path = dir.filePath(QStringLiteral("ecu_info.json"));
  QFile::remove(ecu_path);
  if (!ecu.isEmpty()) QVERIFY(write_text_file(ecu_path, ecu));
  // The page must be made before the file changes. Its constructor reads Speed as shown, and the
  // later opening finds it hidden; that difference is what can name Speed as left out.
  DynamicLivePage live(&page, &publisher, config_path);
  if (refreshed) {
    QByteArray config = FOUR_SENSORS;
    config.replace(R"("fname": "Speed", "unit": "km/h", "show": 1)", R"("fname": "Speed", "unit": "km/h", "show": 0)");
    // replace() does nothing when its pattern is not found. This stops the test if the sensor text
    // was edited and the two no longer match.
    QVERIFY(config != FOUR_SENSORS);
    QVERIFY(write_text_file(config_path, config));
  }
  live.load_live_sensors();
  // The reply carries a value for SPD in every row, so an unsupported tile has to keep its text
  // even against a real number.
  live.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 812.50, "SPD": 14.00, "ENGLD": 3.00}})"));
  QCOMPARE(value_texts(live), values);
  QCOMPARE(live.left_out_text(), left_out);
  // isVisibleTo() tells whether the label would be seen if the page were shown, which works
  // without showing it.
  if (!left_out.isEmpty()) QVERIFY(page.findChild<QLabel*>("left_out_sensors")->isVisibleTo(&page));
  QVERIFY(write_text_file(config_path, FOUR_SENSORS));
  // init() rewrites config.json but does not touch ecu_info.json, so this test removes it before
  // and after each row.
  QFile::remove(ecu_path);
}

QTEST_MAIN(TestLivePage)
#include "test_live_page.moc"
