// The lamp row of the DTC page, the Readiness view and its inspection rule,
// and the freeze frame beside a code's document.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "page_test_support.h"
#include "panel/base/json_variant.h"
#include "panel/pages/configs_location.h"
#include "panel/pages/dtc_inspection.h"
#include "panel/pages/dtctile.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/freezeframeview.h"
#include "panel/pages/infopage.h"
#include "panel/pages/readiness_summary.h"
#include "panel/pages/readinessview.h"
#include "panel_form_fixture.h"

namespace {

// Compared character by character with what the page publishes, spaces included.
const std::string READINESS = R"({"TYP": 1, "CMD": 5})";
const std::string FREEZE_FRAME = R"({"TYP": 1, "CMD": 6})";

// Lamp on, two codes; evaporative system and oxygen sensor not complete.
const char* const READY_REPLY =
    R"({"TYP":1,"CMD":5,"DATA":{"MIL":1,"DTCCNT":2,"IGN":"spark","ECUCNT":1,"DRVCYC":1,"MON":[)"
    R"({"ID":"MISFIRE","CLR":"complete","DRV":"complete"},)"
    R"({"ID":"CAT","CLR":"complete","DRV":"incomplete"},)"
    R"({"ID":"HCAT","CLR":"unsupported","DRV":"unsupported"},)"
    R"({"ID":"EVAP","CLR":"incomplete","DRV":"incomplete"},)"
    R"({"ID":"O2S","CLR":"incomplete","DRV":"complete"}],)"
    R"("DISMIL":42,"DISCLR":1234,"TMIL":"--","TCLR":500}})";

QVariantMap packet(const char* text) { return json_to_variant(nlohmann::json::parse(text)).toMap(); }

// Builds a summary with monitors M0, M1 and so on, whose first state comes from the list. The
// second state is "complete" throughout, so a rule that counted that one would find nothing open
// and the tests would notice.
ReadinessSummary summary_with(bool mil, std::vector<const char*> since_clear) {
  ReadinessSummary s;
  s.valid = true;
  s.mil_on = mil;
  int n = 0;
  for (const char* state : since_clear)
    s.monitors.append({QStringLiteral("M%1").arg(n++), QString::fromLatin1(state), QStringLiteral("complete")});
  return s;
}

}  // namespace

// Follows the readiness and freeze frame data from the reply to the labels, and checks which
// request each step sends. The page, its window and its folder come from DtcPageCase, and the
// publisher keeps the sent texts so that their order can be compared. QObject has to stay the
// first base class, as moc requires.
class TestReadinessView : public QObject, panel_test::DtcPageCase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void model_year_from_the_vin_data();
  void model_year_from_the_vin();
  void inspection_rule_data();
  void inspection_rule();
  void reply_is_read_whole_and_error_replies_are_not();
  void view_marks_every_monitor();
  void view_without_answer_says_so();
  void dtc_reply_asks_readiness_then_freeze_frames();
  void refused_readiness_asks_no_frames();
  void hidden_page_asks_nothing();
  void readiness_button_opens_the_view_and_reads_again();
  void double_touch_shows_the_frame_beside_the_document();
  void clear_forgets_lamp_and_frames();
  void screenshot_of_the_view();

 private:
  RecordingPublisher publisher;
};

void TestReadinessView::init() {
  QVERIFY(dir.isValid());
  // The publisher outlives the single tests, so requests of the previous one would be counted
  // here.
  publisher.sent.clear();
  open_page(&publisher);
}

void TestReadinessView::cleanup() {
  close_page();
}

// The tenth character gives the year, but the same letters return every 30 years. The seventh
// decides between the rounds: in 1G1YY22G9V5100000 it is the digit 2, so V is 1997; in
// 5YJ3E1EA7KF317000 it is the letter E, so K is 2019 and not 1989. A text that isn't a usable VIN
// gives 0.
void TestReadinessView::model_year_from_the_vin_data() {
  QTest::addColumn<QString>("vin");
  QTest::addColumn<int>("year");
  QTest::newRow("digit 3") << "1HGCM82633A004352" << 2003;
  QTest::newRow("V, 7th a digit") << "1G1YY22G9V5100000" << 1997;
  QTest::newRow("Y, 7th a digit") << "1FTRX1728YKA00000" << 2000;
  QTest::newRow("T is 1996") << "2T1BR12E2TC000000" << 1996;
  QTest::newRow("K, 7th a letter") << "5YJ3E1EA7KF317000" << 2019;
  QTest::newRow("lower case") << "5yj3e1ea7kf317000" << 2019;
  QTest::newRow("beyond next year is 30 earlier") << "WVWZZZ1JZYW000000" << 2000;
  QTest::newRow("N/A") << "N/A" << 0;
  QTest::newRow("16 characters") << "1HGCM82633A00435" << 0;
  QTest::newRow("U is no year") << "1HGCM8263UA004352" << 0;
  QTest::newRow("0 is no year") << "1HGCM82630A004352" << 0;
}

void TestReadinessView::model_year_from_the_vin() {
  QFETCH(QString, vin);
  QFETCH(int, year);
  // The current year is passed in as 2026, so the expected results don't change with the calendar.
  QCOMPARE(model_year_from_vin(vin, 2026), year);
}

// The limit changes between model years 2000 and 2001, from two open monitors to one, so the rows
// sit on both sides of that border. Year 0 means unknown and gets the limit of one. A lit lamp
// fails the inspection even with all monitors complete.
void TestReadinessView::inspection_rule_data() {
  QTest::addColumn<bool>("mil");
  QTest::addColumn<int>("not_complete");
  QTest::addColumn<int>("model_year");
  QTest::addColumn<QString>("line");
  const QString ready = QStringLiteral("Ready for inspection");
  QTest::newRow("all complete") << false << 0 << 2015 << ready;
  QTest::newRow("one not complete, 2001") << false << 1 << 2001 << ready;
  QTest::newRow("two not complete, 2001")
      << false << 2 << 2001 << QStringLiteral("Not ready for inspection: 2 monitors not complete (at most 1 allowed)");
  QTest::newRow("two not complete, 2000") << false << 2 << 2000 << ready;
  QTest::newRow("two not complete, 1996") << false << 2 << 1996 << ready;
  QTest::newRow("three not complete, 1998")
      << false << 3 << 1998 << QStringLiteral("Not ready for inspection: 3 monitors not complete (at most 2 allowed)");
  QTest::newRow("unknown year takes the stricter rule")
      << false << 2 << 0 << QStringLiteral("Not ready for inspection: 2 monitors not complete (at most 1 allowed)");
  QTest::newRow("lamp on") << true << 0 << 2015 << QStringLiteral("Not ready for inspection: check-engine lamp on");
}

void TestReadinessView::inspection_rule() {
  QFETCH(bool, mil);
  QFETCH(int, not_complete);
  QFETCH(int, model_year);
  QFETCH(QString, line);
  // Each case starts with four complete monitors and an unsupported one. The latter must not be
  // counted, or the row with two open monitors would report three.
  std::vector<const char*> states(4, "complete");
  states.push_back("unsupported");
  for (int i = 0; i < not_complete; ++i) states.push_back("incomplete");
  QCOMPARE(inspection_line(summary_with(mil, states), model_year), line);
}

void TestReadinessView::reply_is_read_whole_and_error_replies_are_not() {
  // The monitors keep the order of the reply, with the unsupported one in its place, so EVAP is at
  // index 3. Counters become texts: the number 1234 turns into "1234", and "--" stays.
  const ReadinessSummary s = readiness_from_reply(packet(READY_REPLY));
  QVERIFY(s.valid);
  QVERIFY(s.mil_on);
  QCOMPARE(s.dtc_count, 2);
  QCOMPARE(s.monitors.size(), 5);
  QCOMPARE(s.monitors.at(3).id, QStringLiteral("EVAP"));
  QCOMPARE(s.monitors.at(3).since_clear, QStringLiteral("incomplete"));
  QCOMPARE(s.distance_since_clear, QStringLiteral("1234"));
  QCOMPARE(s.minutes_with_mil, QStringLiteral("--"));
  QCOMPARE(incomplete_monitor_count(s), 2);
  // Three replies that must not pass as a summary: an error, an answer to another command that
  // happens to carry the same fields, and one whose MIL is a text. One wrong type makes the whole
  // reply invalid instead of leaving a half-filled summary.
  QVERIFY(!readiness_from_reply(packet(R"({"TYP":1,"CMD":5,"ERROR":1,"DATA":{"msg":"NORES"}})")).valid);
  QVERIFY(!readiness_from_reply(packet(R"({"TYP":1,"CMD":1,"DATA":{"MIL":1,"DTCCNT":0,"MON":[]}})")).valid);
  QVERIFY(!readiness_from_reply(packet(R"({"TYP":1,"CMD":5,"DATA":{"MIL":"on","DTCCNT":0,"MON":[]}})")).valid);
}

void TestReadinessView::view_marks_every_monitor() {
  ReadinessView view;
  view.resize(900, 560);
  view.show_summary(readiness_from_reply(packet(READY_REPLY)), 2003);
  // Marks are found by object name, made of the monitor's ID and CLR or DRV. A missing label gives
  // "(none)", so the comparison fails with a readable text instead of a crash on a null pointer.
  auto mark = [&](const char* name) {
    QLabel* label = view.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(none)");
  };
  QCOMPARE(mark("mark_MISFIRE_CLR"), QStringLiteral("Ready"));
  QCOMPARE(mark("mark_CAT_DRV"), QStringLiteral("Not ready"));
  QCOMPARE(mark("mark_HCAT_CLR"), QStringLiteral("Not supported"));
  QCOMPARE(mark("mark_EVAP_CLR"), QStringLiteral("Not ready"));
  QCOMPARE(mark("mark_O2S_DRV"), QStringLiteral("Ready"));
  QCOMPARE(view.lamp_label->text(), QStringLiteral("Check-engine lamp: ON    Stored emission codes: 2"));
  QCOMPARE(view.inspection_label->text(), QStringLiteral("Not ready for inspection: check-engine lamp on"));
  // The missing TMIL stays "--" and gets no "min" after it, while the three known counters carry
  // their units.
  QCOMPARE(view.counters_label->text(),
           QStringLiteral("With the lamp on: 42 km, --    Since codes cleared: 1234 km, 500 min"));
  QCOMPARE(view.rule_label->text(), QStringLiteral("Model year 2003 (from the VIN): at most 1 monitor not complete."));
  QVERIFY(view.refresh_button->isEnabled());
  // Five monitors and the heading: six rows of three.
  QCOMPARE(view.rows->findChild<QGridLayout*>()->count(), 18);
}

// A default summary isn't valid. The view then says so and makes no marks, so nothing looks like a
// result.
void TestReadinessView::view_without_answer_says_so() {
  ReadinessView view;
  view.show_summary(ReadinessSummary(), 0);
  QCOMPARE(view.lamp_label->text(), QStringLiteral("No response from ECU"));
  QCOMPARE(view.inspection_label->text(), QStringLiteral("Readiness not read"));
  QVERIFY(view.findChild<QLabel*>(QStringLiteral("mark_CAT_CLR")) == nullptr);
}

// The requests go out one at a time: the DTC reply triggers the readiness request, and its answer
// triggers the one for freeze frames. A second readiness reply must not start that step again.
void TestReadinessView::dtc_reply_asks_readiness_then_freeze_frames() {
  QCOMPARE(dtc->inspection->lamp_label->text(), QStringLiteral("Check-engine lamp: --"));
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0420"],"PNDDTC":["P0420"]}})"));
  QCOMPARE(publisher.texts(), std::vector<std::string>{READINESS});
  dtc->inspection->on_readiness_reply(packet(READY_REPLY));
  QCOMPARE(dtc->inspection->lamp_label->text(), QStringLiteral("Check-engine lamp: ON"));
  QCOMPARE(dtc->inspection->count_label->text(), QStringLiteral("Stored emission codes: 2"));
  QCOMPARE(publisher.texts(), (std::vector<std::string>{READINESS, FREEZE_FRAME}));
  dtc->inspection->on_readiness_reply(packet(READY_REPLY));  // a repeat asks nothing more
  QCOMPARE(publisher.sent.size(), std::size_t(2));

  // Two frames for the same code: the first is kept, so SPD is 42 and not 1. The order of the
  // values in this text doesn't reach the page, since nlohmann::json keeps object keys sorted.
  dtc->inspection->on_freeze_frame_reply(packet(
      R"({"TYP":1,"CMD":6,"DATA":{"FRAMES":[{"DTC":"P0420","VALUES":{"SPD":42,"ENGRPM":812.5,"COLTMP":83}},)"
      R"({"DTC":"P0420","VALUES":{"SPD":1}}]}})"));
  const auto frame = dtc->inspection->frame_for(QStringLiteral("P0420"));
  QVERIFY(frame.has_value());
  // Catalogue order, as the agent sent them; the first ECU's frame.
  QCOMPARE(frame->values, (QList<QPair<QString, QString>>{{"COLTMP", "83.0"}, {"ENGRPM", "812.5"}, {"SPD", "42.0"}}));
  // A code without a frame gives an empty optional, which callers have to check.
  QVERIFY(!dtc->inspection->frame_for(QStringLiteral("P0133")).has_value());
}

void TestReadinessView::refused_readiness_asks_no_frames() {
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[],"PNDDTC":[],"PRMDTC":[]}})"));
  QCOMPARE(publisher.texts(), std::vector<std::string>{READINESS});  // "No DTC found" still has a lamp
  // The chain ends with a refused readiness request: the lamp stays unknown and the count of sent
  // requests stays at one.
  dtc->inspection->on_readiness_reply(packet(R"({"TYP":1,"CMD":5,"ERROR":1,"DATA":{"msg":"NORES"}})"));
  QCOMPARE(dtc->inspection->lamp_label->text(), QStringLiteral("Check-engine lamp: --"));
  QCOMPARE(publisher.sent.size(), std::size_t(1));
  // An error reply to the DTC read asks for nothing at all.
  publisher.sent.clear();
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"ERROR":1,"DATA":{"msg":"NORES"}})"));
  QVERIFY(publisher.sent.empty());
}

// The DTC reply arrives while another page is current. The page must look at its own visibility
// before it sends the follow-up request.
void TestReadinessView::hidden_page_asks_nothing() {
  ui.stackedWidget->setCurrentWidget(ui.page_3);  // the live page: a command would end its data
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0420"],"PNDDTC":["P0420"]}})"));
  QVERIFY(publisher.sent.empty());
}

// Opening by hand sends a readiness request of its own, outside the chain that starts with a DTC
// reply.
void TestReadinessView::readiness_button_opens_the_view_and_reads_again() {
  // The VIN has to be in the file before the view needs it. It decodes to 1997, which allows two
  // open monitors in the line checked below.
  QVERIFY(write_text_file(dir.filePath("ecu_info.json"),
                          R"({"ECU_INFO": {"VID": "1G1YY22G9V5100000"}, "LIVE_PIDS": {}})"));
  QTest::mouseClick(dtc->inspection->readiness_button, Qt::LeftButton);
  QPointer<ReadinessView> view = ui.page_4->findChild<ReadinessView*>();
  QVERIFY(view);
  QVERIFY(view->isVisible());
  QCOMPARE(view->geometry(), ui.page_4->rect());
  QCOMPARE(publisher.texts(), std::vector<std::string>{READINESS});
  QCOMPARE(view->lamp_label->text(), QStringLiteral("Reading the monitors..."));
  // Disabled while an answer is awaited, so repeated touches can't queue further requests.
  QVERIFY(!view->refresh_button->isEnabled());

  dtc->inspection->on_readiness_reply(packet(READY_REPLY));
  QCOMPARE(view->rule_label->text(), QStringLiteral("Model year 1997 (from the VIN): at most 2 monitors not complete."));
  QCOMPARE(publisher.sent.size(), std::size_t(1));  // opened by hand: no frames follow

  // A click on a disabled button does nothing, so the second request also proves that the reply
  // enabled it again.
  QTest::mouseClick(view->refresh_button, Qt::LeftButton);
  QCOMPARE(publisher.texts(), (std::vector<std::string>{READINESS, READINESS}));
  QTest::mouseClick(view->close_button, Qt::LeftButton);
  // Closing schedules the deletion; once it is carried out, the QPointer turns null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!view);
}

void TestReadinessView::double_touch_shows_the_frame_beside_the_document() {
  // COLTMP has show 0 and still lends its name and unit to the frame. SPD isn't listed, so it
  // appears under its key and without a unit.
  QVERIFY(write_text_file(dir.filePath("config.json"), R"({"can_port": {"Engine_type": "Maruti"},
      "live_page": {"sensors": [{"name": "COLTMP", "fname": "Coolant", "unit": "degC", "show": 0},
                                {"name": "ENGRPM", "fname": "Engine RPM", "unit": "rpm", "show": 1}]}})"));
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0420"],"PNDDTC":["P0420"]}})"));
  dtc->inspection->on_freeze_frame_reply(packet(
      R"({"TYP":1,"CMD":6,"DATA":{"FRAMES":[{"DTC":"P0420","VALUES":{"COLTMP":83,"ENGRPM":812.5,"SPD":42}}]}})"));
  auto* grid = dtc->content_widget->findChild<QGridLayout*>();
  QVERIFY(grid && grid->count() == 2);
  QTest::mouseDClick(grid->itemAt(0)->widget(), Qt::LeftButton);
  QTest::mouseRelease(grid->itemAt(0)->widget(), Qt::LeftButton);  // the second touch lifts

  InfoPage* overlay = ui.page_4->findChild<InfoPage*>();
  QVERIFY(overlay);
  QVERIFY(overlay->message_label);  // no document for this code in the folder
  FreezeFrameView* frame = overlay->findChild<FreezeFrameView*>();
  QVERIFY(frame);
  QCOMPARE(frame->shown_rows,
           (QList<QPair<QString, QString>>{{"Coolant", "83.0 degC"}, {"Engine RPM", "812.5 rpm"}, {"SPD", "42.0"}}));
  // Geometry is valid only after the layout has run.
  QCoreApplication::processEvents();
  // Beside the message, not under it.
  QVERIFY(frame->geometry().left() >= overlay->message_label->geometry().right());
  QCOMPARE(frame->geometry().top(), overlay->message_label->geometry().top());
  // The first overlay must be gone before the next is opened, or findChild() could return the old
  // one, which does contain a frame.
  overlay->hide_page();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Without a frame for the code the document is shown alone.
  dtc->inspection->frames.clear();
  dtc->open_pdf_viewer(QStringLiteral("P0420"));
  InfoPage* alone = ui.page_4->findChild<InfoPage*>();
  QVERIFY(alone);
  QVERIFY(alone->findChild<FreezeFrameView*>() == nullptr);
}

void TestReadinessView::clear_forgets_lamp_and_frames() {
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0420"],"PNDDTC":["P0420"]}})"));
  dtc->inspection->on_readiness_reply(packet(READY_REPLY));
  // A frame without values still makes an entry for the code, which is enough to see whether the
  // clear removes it.
  dtc->inspection->on_freeze_frame_reply(packet(R"({"TYP":1,"CMD":6,"DATA":{"FRAMES":[{"DTC":"P0420","VALUES":{}}]}})"));
  // Prepared before the action, which asks for confirmation and doesn't go on until the box is
  // answered.
  answer_next_message_box(QMessageBox::Yes);
  dtc->clear_dtc_action();
  // No reply has been fed in since, so the lamp and the frames are forgotten on the clear itself.
  // Kept longer, they would describe codes that the user has just erased.
  QCOMPARE(dtc->inspection->lamp_label->text(), QStringLiteral("Check-engine lamp: --"));
  QVERIFY(dtc->inspection->frames.isEmpty());
}

// The window as the user sees it with the view open; PANEL_SCREENSHOT_DIR
// keeps the picture (docs/screens/19-readiness.png is made so).
void TestReadinessView::screenshot_of_the_view() {
  // The tenth character of this VIN is 3, which gives model year 2003.
  QVERIFY(write_text_file(dir.filePath("ecu_info.json"),
                          R"({"ECU_INFO": {"VID": "1HGCM82633A004352"}, "LIVE_PIDS": {}})"));
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0420"],"PNDDTC":["P0420","P0171"]}})"));
  dtc->inspection->on_readiness_reply(packet(
      R"({"TYP":1,"CMD":5,"DATA":{"MIL":1,"DTCCNT":2,"IGN":"spark","ECUCNT":2,"DRVCYC":1,"MON":[)"
      R"({"ID":"MISFIRE","CLR":"complete","DRV":"complete"},{"ID":"FUEL","CLR":"complete","DRV":"complete"},)"
      R"({"ID":"CCM","CLR":"complete","DRV":"complete"},{"ID":"CAT","CLR":"complete","DRV":"complete"},)"
      R"({"ID":"HCAT","CLR":"unsupported","DRV":"unsupported"},{"ID":"EVAP","CLR":"incomplete","DRV":"incomplete"},)"
      R"({"ID":"AIR","CLR":"unsupported","DRV":"unsupported"},{"ID":"ACRF","CLR":"unsupported","DRV":"unsupported"},)"
      R"({"ID":"O2S","CLR":"incomplete","DRV":"complete"},{"ID":"O2SHTR","CLR":"complete","DRV":"complete"},)"
      R"({"ID":"EGR","CLR":"unsupported","DRV":"unsupported"}],"DISMIL":42,"DISCLR":1234,"TMIL":60,"TCLR":500}})"));
  QCoreApplication::processEvents();
  const QByteArray folder = qgetenv("PANEL_SCREENSHOT_DIR");
  // Taken before the view is opened, while the lamp row of the page isn't covered.
  if (!folder.isEmpty()) QVERIFY(window.grab().save(QString::fromLocal8Bit(folder) + "/18-dtc-lamp.png"));
  dtc->inspection->open_readiness_view();
  ReadinessView* view = ui.page_4->findChild<ReadinessView*>();
  QVERIFY(view);
  // Opening the view asks the ECU again and shows a waiting text. No reply comes here, so the
  // summary already received is handed over directly.
  view->show_summary(dtc->inspection->readiness, DtcInspection::model_year());
  QCoreApplication::processEvents();
  const QImage shot = window.grab().toImage();
  QCOMPARE(shot.size(), QSize(1024, 600));
  // Compares a pixel in the middle of the lamp label with the window's bottom left corner (row 599
  // of 600). If they were equal, the view would probably not have been painted there.
  QVERIFY(shot.pixelColor(view->mapTo(&window, view->lamp_label->geometry().center())) != shot.pixelColor(0, 599));
  if (!folder.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(folder) + "/19-readiness.png"));
}

// Widgets need the QApplication made by QTEST_MAIN.
QTEST_MAIN(TestReadinessView)
#include "test_readiness_view.moc"
