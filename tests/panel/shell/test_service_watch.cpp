// The watch on the diagnostic service's heartbeat, as the entry flow shows
// it: the indicator, the commands offered while it is silent, and the live
// page asking again whenever the agent may have left live mode.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/relay_outputs.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/ui_form.h"
#include "recording_publisher.h"

namespace {

QVariantMap packet(int cmd, const QString& word, int error) {
  return QVariantMap{{"TYP", qlonglong(1)},
                     {"CMD", qlonglong(cmd)},
                     {"ERROR", qlonglong(error)},
                     {"DATA", QVariantMap{{"msg", word}}}};
}

const std::string kLive = R"({"TYP": 1, "CMD": 2})";

}  // namespace

class TestServiceWatch : public QObject {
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

 private:
  void send(int cmd, const QString& word, int error) { flow->on_first_mqtt(packet(cmd, word, error)); }
  void heartbeat() { send(0, "ECU", 0); }
  void expire_watch() {
    QVERIFY(QMetaObject::invokeMethod(flow->agent_watch().deadline(), "timeout",
                                      Qt::DirectConnection));
  }
  QWidget* current() const { return ui->stackedWidget->currentWidget(); }
  void click_row(int row) { flow->safe_item_click(ui->listWidget->item(row)); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& [topic, text] : publisher.sent) out.push_back(text);
    return out;
  }

  std::unique_ptr<QWidget> window;
  std::unique_ptr<Ui_Form> ui;
  std::unique_ptr<MQTTBridge> bridge;
  std::unique_ptr<EntryFlow> flow;
  RecordingPublisher publisher;
};

void TestServiceWatch::init() {
  window = std::make_unique<QWidget>();
  ui = std::make_unique<Ui_Form>();
  ui->setupUi(window.get());
  bridge = std::make_unique<MQTTBridge>();
  flow = std::make_unique<EntryFlow>(window.get(), ui.get());
  publisher.sent.clear();
  forget_relay_outputs();
  set_fi(0);
  flow->lock_for_start();
  flow->create_pages(&publisher);
  flow->live_page()->request_pause_ms = 0;
  flow->connect_signals(*bridge);
  flow->show_start_page();
  window->show();
}

void TestServiceWatch::cleanup() {
  flow.reset();
  bridge.reset();
  ui.reset();
  window.reset();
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

QTEST_MAIN(TestServiceWatch)
#include "test_service_watch.moc"
