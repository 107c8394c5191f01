/*
 * Drives an EntryFlow with agent status words and clicks, then checks the page, the waiting
 * overlay, the indicator, the locks and the commands published. Each case gets a fresh flow from
 * init, already on its start page behind the overlay, and cleanup takes it down. Words go straight
 * into on_first_mqtt through send, and row clicks into safe_item_click; the last case takes the
 * outer way instead, by the bridge's signal and a real mouse click. The recording publisher stands
 * in for the MQTT client, so no broker is needed.
 */
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

#include "panel/pages/dynamicdtcpage.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/loadingwindow.h"
#include "panel_form_fixture.h"
#include "recording_publisher.h"

namespace {

// A status packet as the bridge delivers it from the agent's JSON.
QVariantMap status(const QString& word, int error) {
  // A QVariant remembers the exact type it was given, so the casts make all three numbers 64-bit
  // integers, also the one that starts as an int.
  return QVariantMap{{"TYP", qlonglong(1)},
                     {"CMD", qlonglong(0)},
                     {"ERROR", qlonglong(error)},
                     {"DATA", QVariantMap{{"msg", word}}}};
}

// Any word not named here counts as no error. The pairing matters: NOECU sent with ERROR 0 does
// not set the shared flag, as shared_flag_follows_the_agent shows.
int error_of(const QString& word) {
  return word == "NOECU" || word == "WRNGCFG" || word == "CANERR" ? 1 : 0;
}

const std::string kCommandTopic = "dt/ui_to_app/cmd";

}  // namespace

// QObject has to stay the first base, because moc requires it when a class inherits from several.
class TestEntryFlow : public QObject, panel_test::FlowCase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void waits_behind_the_overlay();
  void first_message_of_any_kind_enables_the_logo();
  void status_sequences_data();
  void status_sequences();
  void reconnect_elsewhere_than_home_changes_nothing();
  void repeated_heartbeat_is_not_repainted();
  void ecu_status_reenables_rows_only();
  void shared_flag_follows_the_agent();
  void unusable_packets_are_dropped();
  void clicks_ignored_while_locked();
  void information_row_publishes_idle_commands_first();
  void logo_click_sends_idle_and_opens_login();
  void bridge_messages_reach_the_flow();

 private:
  void send(const QString& word) { flow->on_first_mqtt(status(word, error_of(word))); }
  QWidget* current() const { return ui->stackedWidget->currentWidget(); }
  // Calls the handler directly, so the click arrives even when the row is disabled. That lets
  // clicks_ignored_while_locked test the flow's own refusal and not Qt's.
  void click_row(int row) { flow->safe_item_click(ui->listWidget->item(row)); }
  bool rows_enabled() const;

  // Belongs to the test object and so outlives each flow; what it recorded would carry over if
  // init did not clear it.
  RecordingPublisher publisher;
};

void TestEntryFlow::init() {
  publisher.sent.clear();
  // The hook set by information_row_publishes_idle_commands_first refers to a local vector that is
  // gone once that case ends, so it must be dropped before a new flow can publish.
  publisher.on_publish = nullptr;
  // The flag is not part of the flow: a case that ends on NOECU leaves it at 1 for the next one.
  set_fi(0);
  start_flow(&publisher);
  running->show_start();
}

void TestEntryFlow::cleanup() {
  stop_flow();
}

bool TestEntryFlow::rows_enabled() const {
  bool all = true;
  bool none = true;
  for (int row = 0; row < ui->listWidget->count(); ++row) {
    const bool enabled = ui->listWidget->item(row)->flags() & Qt::ItemIsEnabled;
    all = all && enabled;
    none = none && !enabled;
  }
  // The two are equal in two cases: both false for a mix of enabled and disabled rows, both true
  // for a list with no rows. Neither has a yes or no answer, so the run is aborted rather than a
  // mix being taken for "locked".
  if (all == none) qFatal("rows partly enabled");
  return all;
}

void TestEntryFlow::waits_behind_the_overlay() {
  QCOMPARE(current(), ui->page);
  QCOMPARE(ui->listWidget->currentRow(), 0);
  QCOMPARE(flow->loading()->attached_page(), ui->page);
  QVERIFY(flow->loading()->isVisible());
  QCOMPARE(flow->loading()->size(), QSize(881, 600));
  QCOMPARE(flow->loading()->label->text(), QStringLiteral("Connecting to ECU...."));
  QVERIFY(!rows_enabled());
  QVERIFY(!ui->btnSetting->isEnabled());
  QVERIFY(!ui->sidebar.sidebar_enabled);
  QCOMPARE(ui->btnIndicater->styleSheet(), NoECU);
}

void TestEntryFlow::first_message_of_any_kind_enables_the_logo() {
  flow->on_first_mqtt(QStringLiteral("not json"));
  QVERIFY(ui->btnSetting->isEnabled());
  QVERIFY(!ui->sidebar.sidebar_enabled);
  QCOMPARE(current(), ui->page);
  QVERIFY(flow->loading()->isVisible());
  // The button is enabled by now but the start-up wait is not over, so the handler itself has to
  // refuse: nothing published, no change of page.
  flow->safe_setting_click();
  QVERIFY(publisher.sent.empty());
  QCOMPARE(current(), ui->page);
}

// Each row sends its words in order to a fresh flow and describes the state after the last one
// only. The overlay's text is compared even when the overlay is closed, where the label still
// holds whatever was written last.
void TestEntryFlow::status_sequences_data() {
  QTest::addColumn<QStringList>("words");
  QTest::addColumn<QString>("page");
  QTest::addColumn<bool>("overlay_shown");
  QTest::addColumn<QString>("overlay_text");
  QTest::addColumn<bool>("green");
  QTest::addColumn<bool>("unlocked");  // rows and sidebar_enabled
  QTest::addColumn<bool>("logo");      // the first message enables it, a reconnect locks it

  const QString start = QStringLiteral("Connecting to ECU....");
  // Three dots here, four in the start-up text: this is how a row tells which of the two waits
  // wrote the label.
  const QString again = QStringLiteral("Connecting to ECU...");
  QTest::newRow("first NOECU opens home") << QStringList{"NOECU"} << "page_2" << false << start
                                          << false << true << true;
  QTest::newRow("first ECU opens home") << QStringList{"ECU"} << "page_2" << false << start
                                        << true << true << true;
  QTest::newRow("MODEDETECTED on the start-up page")
      << QStringList{"MODEDETECTED"} << "page" << true << start << true << false << true;
  QTest::newRow("GOTINFO keeps the start-up text")
      << QStringList{"MODEDETECTED", "GOTINFO"} << "page" << true << start << true << false << true;
  // The agent has found an ECU: its identification's words keep the indicator green.
  QTest::newRow("GOTPID closes and stays green")
      << QStringList{"MODEDETECTED", "GOTINFO", "GOTPID"} << "page_2" << false << start << true
      << true << true;
  QTest::newRow("SAVSUC stays green")
      << QStringList{"MODEDETECTED", "GOTINFO", "GOTPID", "SAVSUC"} << "page_2" << false << start
      << true << true << true;
  QTest::newRow("SAVSUC after NOECU turns green")
      << QStringList{"NOECU", "SAVSUC"} << "page_2" << false << start << true << true << true;
  QTest::newRow("then the first ECU turns green")
      << QStringList{"MODEDETECTED", "GOTINFO", "GOTPID", "SAVSUC", "ECU"} << "page_2" << false
      << start << true << true << true;
  QTest::newRow("ECU after NOECU turns green") << QStringList{"NOECU", "ECU"} << "page_2" << false
                                               << start << true << true << true;
  // ECU opens home in green, NOECU turns the indicator red, and GOTECU then covers home again and
  // locks rows and logo. The indicator stays red until the next word.
  QTest::newRow("GOTECU on home covers it") << QStringList{"ECU", "NOECU", "GOTECU"} << "page_2"
                                            << true << again << false << false << false;
  QTest::newRow("reconnect MODEDETECTED")
      << QStringList{"NOECU", "GOTECU", "MODEDETECTED"} << "page_2" << true
      << "Getting ECU Information..." << true << false << false;
  // The same word leaves the text alone during the start-up wait but changes it during a
  // reconnect, so the flow has to know which wait it is in.
  QTest::newRow("reconnect GOTINFO") << QStringList{"NOECU", "GOTECU", "MODEDETECTED", "GOTINFO"}
                                     << "page_2" << true << "Getting PID..." << true << false << false;
  // GOTPID closes the overlay and gives back rows, sidebar and logo. The text is still the one
  // GOTINFO wrote.
  QTest::newRow("reconnect ends at GOTPID")
      << QStringList{"NOECU", "GOTECU", "MODEDETECTED", "GOTINFO", "GOTPID"} << "page_2" << false
      << "Getting PID..." << true << true << true;
  QTest::newRow("NOECU after identification turns red")
      << QStringList{"MODEDETECTED", "GOTINFO", "GOTPID", "SAVSUC", "NOECU"} << "page_2" << false
      << start << false << true << true;
}

void TestEntryFlow::status_sequences() {
  QFETCH(QStringList, words);
  QFETCH(QString, page);
  QFETCH(bool, overlay_shown);
  QFETCH(QString, overlay_text);
  QFETCH(bool, green);
  QFETCH(bool, unlocked);
  QFETCH(bool, logo);
  for (const QString& word : words) send(word);
  QCOMPARE(current()->objectName(), page);
  QCOMPARE(flow->loading()->isVisible(), overlay_shown);
  // attached_page() is null once the overlay is closed, so its name may be asked for only in the
  // first branch.
  if (overlay_shown) QCOMPARE(flow->loading()->attached_page()->objectName(), page);
  else QVERIFY(flow->loading()->attached_page() == nullptr);
  QCOMPARE(flow->loading()->label->text(), overlay_text);
  QCOMPARE(ui->btnIndicater->styleSheet(), green ? onECU : NoECU);
  QCOMPARE(rows_enabled(), unlocked);
  QCOMPARE(ui->btnSetting->isEnabled(), logo);
  QCOMPARE(ui->sidebar.sidebar_enabled, unlocked);
  QCOMPARE(flow->is_loading_closed(), !overlay_shown);
}

void TestEntryFlow::reconnect_elsewhere_than_home_changes_nothing() {
  send("ECU");
  // Row 2 opens the DTC page. The reconnect overlay belongs to home, so GOTECU must not attach it
  // here.
  click_row(2);
  QCOMPARE(current(), ui->page_4);
  // The DTC page's own wait may hold the lock; GOTECU must not change it.
  const bool rows_before = rows_enabled();
  const bool sidebar_before = ui->sidebar.sidebar_enabled;
  send("GOTECU");
  QVERIFY(flow->loading()->attached_page() == nullptr);
  QVERIFY(!flow->loading()->isVisible());
  QCOMPARE(rows_enabled(), rows_before);
  QCOMPARE(ui->sidebar.sidebar_enabled, sidebar_before);
  QCOMPARE(current(), ui->page_4);
}

void TestEntryFlow::repeated_heartbeat_is_not_repainted() {
  send("ECU");
  QCOMPARE(ui->btnIndicater->styleSheet(), onECU);
  // A second ECU would paint the same style, which could not be told from no painting at all. The
  // marker survives only if the style sheet is left untouched; the NOECU and ECU that follow are
  // real changes and must replace it.
  ui->btnIndicater->setStyleSheet(QStringLiteral("marker"));
  send("ECU");
  QCOMPARE(ui->btnIndicater->styleSheet(), QStringLiteral("marker"));
  send("NOECU");
  QCOMPARE(ui->btnIndicater->styleSheet(), NoECU);
  send("ECU");
  QCOMPARE(ui->btnIndicater->styleSheet(), onECU);
}

void TestEntryFlow::ecu_status_reenables_rows_only() {
  send("ECU");
  // Another page's wait locks everything.
  for (int row = 0; row < 4; ++row)
    ui->listWidget->item(row)->setFlags(ui->listWidget->item(row)->flags() & ~Qt::ItemIsEnabled);
  ui->sidebar.sidebar_enabled = false;
  // Item flags and the widget's own enabled state are separate in Qt. The heartbeat restores the
  // flags and sidebar_enabled, but the list and the logo button stay disabled for the page that is
  // waiting.
  ui->listWidget->setEnabled(false);
  ui->btnSetting->setEnabled(false);
  send("ECU");  // a repeated heartbeat still counts
  QVERIFY(rows_enabled());
  QVERIFY(ui->sidebar.sidebar_enabled);
  QVERIFY(!ui->listWidget->isEnabled());
  QVERIFY(!ui->btnSetting->isEnabled());
}

void TestEntryFlow::shared_flag_follows_the_agent() {
  send("NOECU");
  QCOMPARE(get_fi(), 1);
  // The agent found an ECU: the DTC page may ask it.
  send("MODEDETECTED");
  // The flag falls at the first word that shows an ECU was found, before the ECU status itself
  // arrives.
  QCOMPARE(get_fi(), 0);
  send("NOECU");
  QCOMPARE(get_fi(), 1);
  send("ECU");
  QCOMPARE(get_fi(), 0);
  // A status with the wrong ERROR for its word changes nothing but repaints.
  flow->on_first_mqtt(status("NOECU", 0));
  QCOMPARE(get_fi(), 0);
  QCOMPARE(ui->btnIndicater->styleSheet(), onECU);
}

void TestEntryFlow::unusable_packets_are_dropped() {
  flow->on_first_mqtt(QVariantMap{{"TYP", qlonglong(1)}, {"CMD", qlonglong(0)}, {"DATA", "NOECU"}});
  // Neither byte can occur in UTF-8, so this cannot be read as JSON text. The packet before it has
  // text where DATA should be an object, and the one after it is a list.
  flow->on_first_mqtt(QByteArray("\xff\xfe"));
  flow->on_first_mqtt(QVariantList{qlonglong(1)});
  // Even an unusable packet counts as the first message and enables the logo, while the start-up
  // wait goes on.
  QVERIFY(ui->btnSetting->isEnabled());
  QCOMPARE(current(), ui->page);
  QVERIFY(flow->loading()->isVisible());
  QVERIFY(!ui->sidebar.sidebar_enabled);
}

void TestEntryFlow::clicks_ignored_while_locked() {
  // Once unlocked, row 3 publishes two commands and changes the page, so an empty record shows
  // that the click was really refused.
  click_row(3);
  flow->safe_setting_click();
  QVERIFY(publisher.sent.empty());
  QCOMPARE(current(), ui->page);
}

void TestEntryFlow::information_row_publishes_idle_commands_first() {
  send("NOECU");
  publisher.sent.clear();  // the home page's build sends its own stop command
  std::vector<QWidget*> page_at_publish;
  // Notes the page on show at each publish. Both entries must be home, which proves the commands
  // leave before the page changes.
  publisher.on_publish = [&] { page_at_publish.push_back(current()); };
  click_row(3);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {kCommandTopic, R"({"TYP": 1, "CMD": 3})"}, {kCommandTopic, R"({"TYP": 1, "CMD": 7})"}};
  QCOMPARE(publisher.sent, expected);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  QCOMPARE(page_at_publish, (std::vector<QWidget*>{ui->page_2, ui->page_2}));
  QCOMPARE(current(), ui->page_5);
}

void TestEntryFlow::logo_click_sends_idle_and_opens_login() {
  send("ECU");
  publisher.sent.clear();  // the home page's build sends its own stop command
  flow->safe_setting_click();
  // One command here, where the information row sends two: CMD 7 is not part of leaving for the
  // login page.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {kCommandTopic, R"({"TYP": 1, "CMD": 3})"}};
  QCOMPARE(publisher.sent, expected);
  QCOMPARE(current(), ui->page_7);
}

void TestEntryFlow::bridge_messages_reach_the_flow() {
  emit bridge->message_received(status("NOECU", 1));
  QCOMPARE(current(), ui->page_2);
  // Item views take mouse events on their viewport, and visualItemRect gives its rectangle in the
  // viewport's coordinates.
  QTest::mouseClick(ui->listWidget->viewport(), Qt::LeftButton, Qt::NoModifier,
                    ui->listWidget->visualItemRect(ui->listWidget->item(1)).center());
  QCOMPARE(current(), ui->page_3);
  QCOMPARE(ui->listWidget->currentRow(), 1);
}

QTEST_MAIN(TestEntryFlow)
#include "test_entry_flow.moc"
