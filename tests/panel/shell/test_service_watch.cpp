// The watch on the diagnostic service's heartbeat, as the entry flow shows
// it: the indicator, the commands offered while it is silent, and the live
// page asking again whenever the agent may have left live mode.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

#include "panel/base/agent_watch.h"
#include "panel/pages/dtc_inspection.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/relay_outputs.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/loadingwindow.h"
#include "panel_form_fixture.h"
#include "recording_publisher.h"

namespace {

QVariantMap packet(int cmd, const QString& word, int error) {
  return QVariantMap{{"TYP", qlonglong(1)},
                     {"CMD", qlonglong(cmd)},
                     {"ERROR", qlonglong(error)},
                     {"DATA", QVariantMap{{"msg", word}}}};
}

const std::string kLive = R"({"TYP": 1, "CMD": 2})";
const std::string kReadDtc = R"({"TYP": 1, "CMD": 1})";
const QString kNoBroker = QStringLiteral("No connection to the message broker");
const QString kSilent = QStringLiteral("Diagnostic service not answering");

}  // namespace

class TestServiceWatch : public QObject, panel_test::FlowCase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void watch_waits_about_ten_seconds();
  void silence_is_shown_until_the_next_message();
  void a_service_that_never_speaks_is_silent_too();
  void silence_is_expected_while_codes_are_read();
  void silence_takes_the_commands_away();
  void return_gives_the_relays_their_states_back();
  void live_page_asks_again_data();
  void live_page_asks_again();
  void other_pages_do_not_ask_for_live_data();
  void refused_clear_reaches_the_dtc_page();
  void broker_down_is_told_apart_from_the_agent();
  void lost_read_is_asked_again_data();
  void lost_read_is_asked_again();
  void asking_again_is_bounded_and_only_for_reads();

 private:
  void send(int cmd, const QString& word, int error) { flow->on_first_mqtt(packet(cmd, word, error)); }
  void heartbeat() { send(0, "ECU", 0); }
  void expire_watch() {
    QVERIFY(QMetaObject::invokeMethod(flow->agent_watch().deadline(), "timeout",
                                      Qt::DirectConnection));
  }
  QWidget* current() const { return ui->stackedWidget->currentWidget(); }
  // Opens the DTC page and waits until its read request has gone out.
  void start_read() {
    click_row(2);
    QVERIFY(flow->dtc_loader()->reading_codes());
    QTRY_VERIFY(!texts().empty() && texts().back() == kReadDtc);
    publisher.sent.clear();
  }
  void click_row(int row) { flow->safe_item_click(ui->listWidget->item(row)); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& [topic, text] : publisher.sent) out.push_back(text);
    return out;
  }

  RecordingPublisher publisher;
};

void TestServiceWatch::init() {
  publisher.sent.clear();
  forget_relay_outputs();
  set_fi(0);
  start_flow(&publisher);
  flow->live_page()->request_pause_ms = 0;
  running->show_start();
}

void TestServiceWatch::cleanup() {
  stop_flow();
}

void TestServiceWatch::watch_waits_about_ten_seconds() {
  QTimer* deadline = flow->agent_watch().deadline();
  QVERIFY(deadline->isActive());
  QVERIFY(deadline->isSingleShot());
  QCOMPARE(deadline->interval(), 10000);
  QVERIFY(flow->agent_watch().answering());
}

void TestServiceWatch::silence_is_shown_until_the_next_message() {
  heartbeat();
  QCOMPARE(ui->btnIndicater->styleSheet(), onECU);
  expire_watch();
  QVERIFY(!agent_answering());
  QCOMPARE(ui->btnIndicater->styleSheet(), NotAnswering);
  QCOMPARE(ui->btnIndicater->text(), QStringLiteral("Not\nanswering"));
  QVERIFY(NotAnswering != onECU && NotAnswering != NoECU);

  // The same heartbeat as before the silence still repaints.
  heartbeat();
  QVERIFY(agent_answering());
  QCOMPARE(ui->btnIndicater->styleSheet(), onECU);
  QCOMPARE(ui->btnIndicater->text(), QString());
  QVERIFY(flow->agent_watch().deadline()->isActive());

  expire_watch();
  send(0, "NOECU", 1);
  QCOMPARE(ui->btnIndicater->styleSheet(), NoECU);
  QCOMPARE(ui->btnIndicater->text(), QString());
}

void TestServiceWatch::a_service_that_never_speaks_is_silent_too() {
  expire_watch();
  QCOMPARE(ui->btnIndicater->styleSheet(), NotAnswering);
  // Still behind the start-up wait: nothing else changes.
  QCOMPARE(current(), ui->page);
  QVERIFY(flow->loading()->isVisible());
}

void TestServiceWatch::silence_is_expected_while_codes_are_read() {
  heartbeat();
  click_row(2);
  DynamicDTCPage* dtc = flow->dtc_loader();
  QVERIFY(dtc->loading_active);
  expire_watch();
  QVERIFY(agent_answering());
  QCOMPARE(ui->btnIndicater->styleSheet(), onECU);
  QVERIFY(flow->agent_watch().deadline()->isActive());  // looks again later

  dtc->_hide_loading(true, QStringLiteral("No response from ECU"));
  expire_watch();
  QVERIFY(!agent_answering());
  QCOMPARE(ui->btnIndicater->styleSheet(), NotAnswering);
}

void TestServiceWatch::silence_takes_the_commands_away() {
  heartbeat();
  flow->dtc_loader()->on_mqtt_response(
      QVariantMap{{"TYP", qlonglong(1)}, {"CMD", qlonglong(1)},
                  {"DATA", QVariantMap{{"STRDTC", QVariantList{"P0300"}}}}});
  QVERIFY(flow->dtc_loader()->clear_button->isEnabled());
  expire_watch();
  QVERIFY(!flow->dtc_loader()->Read_DTC_button->isEnabled());
  QVERIFY(!flow->dtc_loader()->clear_button->isEnabled());

  publisher.sent.clear();
  click_row(2);
  QCOMPARE(flow->dtc_loader()->no_dtc_label->text(),
           QStringLiteral("Diagnostic service not answering"));
  QVERIFY(!flow->dtc_loader()->loading_active);

  heartbeat();
  QVERIFY(flow->dtc_loader()->Read_DTC_button->isEnabled());
}

void TestServiceWatch::return_gives_the_relays_their_states_back() {
  heartbeat();
  expire_watch();
  publisher.sent.clear();
  heartbeat();
  QVERIFY(publisher.sent.empty());  // nothing was ever switched: the start state holds

  relay_packet_text({{0, 1}, {1, 0}, {2, 1}});
  expire_watch();
  publisher.sent.clear();
  heartbeat();
  QCOMPARE(texts(), std::vector<std::string>{
                        R"({"TYP": 2, "CMD": 1, "DATA": {"method": "status", "params": )"
                        R"({"msgid": "do_val", "DO": {"DO0": 1, "DO1": 0, "DO2": 1}}}})"});
}

void TestServiceWatch::live_page_asks_again_data() {
  QTest::addColumn<QString>("event");
  QTest::newRow("link back") << "link";
  QTest::newRow("idle heartbeat") << "ECU";
  QTest::newRow("first message after a silence") << "silence";
}

void TestServiceWatch::live_page_asks_again() {
  QFETCH(QString, event);
  heartbeat();
  click_row(1);
  QCOMPARE(current(), ui->page_3);
  if (event == "silence") {
    expire_watch();
    QCOMPARE(flow->live_page()->notice_text(), QStringLiteral("Diagnostic service not answering"));
  }
  publisher.sent.clear();
  if (event == "link")
    emit bridge->link_ready();
  else if (event == "ECU")
    heartbeat();
  else
    send(0, "GOTECU", 0);
  QCOMPARE(texts(), std::vector<std::string>{kLive});
  QCOMPARE(flow->live_page()->notice_text(), QString());
}

void TestServiceWatch::other_pages_do_not_ask_for_live_data() {
  heartbeat();
  click_row(1);
  click_row(0);
  QCOMPARE(current(), ui->page_2);
  publisher.sent.clear();
  emit bridge->link_ready();
  heartbeat();
  expire_watch();
  send(0, "NOECU", 1);
  QVERIFY(publisher.sent.empty());
}

void TestServiceWatch::refused_clear_reaches_the_dtc_page() {
  heartbeat();
  click_row(2);
  DynamicDTCPage* dtc = flow->dtc_loader();
  dtc->load_dtc_info(1);
  QVERIFY(dtc->loading_active);
  send(4, "NORES", 1);
  QVERIFY(!dtc->loading_active);
  QCOMPARE(dtc->no_dtc_label->text(), QStringLiteral("DTC codes were not cleared"));

  dtc->load_dtc_info(1);
  send(4, "DTC_CLEARED", 0);
  QCOMPARE(dtc->no_dtc_label->text(), QStringLiteral("Cleared DTC codes..."));
}

// The panel's own broker link down is said in its own words on the
// indicator and the pages; with the link back, the agent gets the whole
// silence limit before the words say that it is the part that is down.
void TestServiceWatch::broker_down_is_told_apart_from_the_agent() {
  heartbeat();
  click_row(1);
  emit bridge->link_lost();
  QCOMPARE(service_silence(), ServiceSilence::broker);
  QCOMPARE(ui->btnIndicater->text(), QStringLiteral("No\nbroker"));
  QCOMPARE(ui->btnIndicater->styleSheet(), NotAnswering);
  QCOMPARE(flow->live_page()->notice_text(), kNoBroker);
  // No deadline turns a broken link into a silent agent.
  expire_watch();
  QCOMPARE(service_silence(), ServiceSilence::broker);
  click_row(2);
  QCOMPARE(flow->dtc_loader()->no_dtc_label->text(), kNoBroker);
  QVERIFY(!flow->dtc_loader()->Read_DTC_button->isEnabled());

  click_row(1);
  emit bridge->link_ready();
  QCOMPARE(service_silence(), ServiceSilence::broker);
  QVERIFY(flow->agent_watch().deadline()->isActive());
  expire_watch();
  QCOMPARE(service_silence(), ServiceSilence::agent);
  QCOMPARE(ui->btnIndicater->text(), QStringLiteral("Not\nanswering"));
  QCOMPARE(flow->live_page()->notice_text(), kSilent);

  // A silent agent, then the link goes: the link is what the user is told.
  emit bridge->link_lost();
  QCOMPARE(ui->btnIndicater->text(), QStringLiteral("No\nbroker"));
  QCOMPARE(flow->live_page()->notice_text(), kNoBroker);
  emit bridge->link_ready();
  heartbeat();
  QVERIFY(agent_answering());
  QCOMPARE(ui->btnIndicater->styleSheet(), onECU);
  QCOMPARE(ui->btnIndicater->text(), QString());
}

// During a read no heartbeat comes from a working agent: the end of a
// start-up ("SAVSUC"), a second heartbeat (the first may have left before the
// agent took the request) or the panel's own link coming back mean the
// request was lost, and it is sent again with a new countdown.
void TestServiceWatch::lost_read_is_asked_again_data() {
  QTest::addColumn<QStringList>("events");
  QTest::addColumn<int>("resent");
  QTest::newRow("agent started again") << QStringList{"MODEDETECTED", "GOTINFO", "GOTPID", "SAVSUC"} << 1;
  QTest::newRow("one heartbeat may be old") << QStringList{"ECU"} << 0;
  QTest::newRow("two heartbeats: idle") << QStringList{"ECU", "ECU"} << 1;
  QTest::newRow("no vehicle after a restart") << QStringList{"NOECU", "NOECU"} << 1;
  QTest::newRow("broker link back") << QStringList{"link"} << 1;
  QTest::newRow("other words") << QStringList{"GOTECU", "CANERR", "WRNGCFG"} << 0;
  // Heartbeats around a detection: the identification's end is awaited.
  QTest::newRow("a detection starts") << QStringList{"ECU", "GOTECU", "MODEDETECTED", "ECU"} << 0;
  // Sent again too early, the request meets the agent before it found the
  // ECU: that answer is held and the end of the identification asks again.
  QTest::newRow("too early, then identified")
      << QStringList{"NOECU", "ECU", "COMER", "GOTECU", "MODEDETECTED", "SAVSUC"} << 2;
}

void TestServiceWatch::lost_read_is_asked_again() {
  QFETCH(QStringList, events);
  QFETCH(int, resent);
  heartbeat();
  start_read();
  DynamicDTCPage* dtc = flow->dtc_loader();
  QPointer<QTimer> first_wait = dtc->_loading_timer;
  for (const QString& event : events) {
    if (event == "link")
      emit bridge->link_ready();
    else if (event == "COMER")
      send(1, event, 1);
    else
      send(0, event, event == "NOECU" || event == "CANERR" || event == "WRNGCFG" ? 1 : 0);
  }
  QCOMPARE(texts(), std::vector<std::string>(size_t(resent), kReadDtc));
  QCOMPARE(dtc->inspection->read_resends(), resent);
  QVERIFY(dtc->reading_codes());
  // A new request has its whole wait.
  QCOMPARE(dtc->_loading_timer != first_wait, resent > 0);
  QCOMPARE(dtc->_loading_timer->remainingTime() > DynamicDTCPage::kReadWaitMs - 5000, true);

  // The answer to the request sent again ends the wait with the codes.
  dtc->on_mqtt_response(QVariantMap{{"TYP", qlonglong(1)}, {"CMD", qlonglong(1)},
                                    {"DATA", QVariantMap{{"STRDTC", QVariantList{"P0133"}}}}});
  QVERIFY(!dtc->loading_active);
  QCOMPARE(dtc->dtc_data, QStringList{"P0133"});
}

void TestServiceWatch::asking_again_is_bounded_and_only_for_reads() {
  heartbeat();
  start_read();
  for (int i = 0; i < DtcInspection::kMaxReadResends + 2; ++i) send(0, "SAVSUC", 0);
  QCOMPARE(texts(), std::vector<std::string>(size_t(DtcInspection::kMaxReadResends), kReadDtc));

  // A new read counts afresh.
  flow->dtc_loader()->_hide_loading(true, QStringLiteral("No response from ECU"));
  start_read();
  send(0, "SAVSUC", 0);
  QCOMPARE(texts(), std::vector<std::string>{kReadDtc});

  // A clear is not sent again: the codes may be gone already.
  flow->dtc_loader()->_hide_loading();
  flow->dtc_loader()->load_dtc_info(1);
  publisher.sent.clear();
  send(0, "SAVSUC", 0);
  send(0, "ECU", 0);
  send(0, "ECU", 0);
  emit bridge->link_ready();
  QCOMPARE(texts(), std::vector<std::string>{});
  QVERIFY(flow->dtc_loader()->loading_active);
}

QTEST_MAIN(TestServiceWatch)
#include "test_service_watch.moc"
