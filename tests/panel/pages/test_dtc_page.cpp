// The DTC page: reading, the waits with their countdown and time-out, the
// clear confirmation, tiles in kind order and documents on a double touch.
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "dtc_doc_writer.h"
#include "page_test_support.h"
#include "panel/base/agent_watch.h"
#include "panel/base/json_variant.h"
#include "panel/pages/configs_location.h"
#include "panel/pages/dtctile.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/infopage.h"
#include "panel/pages/pdfviewer.h"
#include "panel/widgets/loadingwindow.h"
#include "panel_form_fixture.h"
#include "panel_test_support.h"

namespace {

// Drives the DTC page with no agent behind it. Commands the page sends land in a
// RecordingPublisher, replies and clear results are handed in as direct calls, and most waits are
// ended by firing the page's own timers. load_dtc_info starts a wait, 0 for a read and 1 for a
// clear, which locks the sidebar until a reply, a clear result or the end timer releases it.
// DtcPageCase supplies the form, the page and the temporary folder, and every test gets a newly
// opened page.
const std::string STOP = R"({"TYP": 1, "CMD": 3})";
// Commands are compared as whole texts, so the spacing and the order of the keys count too.
const std::string READ = R"({"TYP": 1, "CMD": 1})";
const std::string CLEAR = R"({"TYP": 1, "CMD": 4})";
const std::string READINESS = R"({"TYP": 1, "CMD": 5})";

QVariantMap packet(const char* text) {
  // parse throws on text that is not JSON, so a "broken" reply in these tests is valid JSON of the
  // wrong shape.
  return json_to_variant(nlohmann::json::parse(text)).toMap();
}

// Fires a wait timer at once, as its expiry would; the real timer is stopped
// first so that only the test drives it.
void fire(QTimer* timer) {
  // A failed QVERIFY returns from this helper only; the calling test runs on with the failure
  // recorded.
  QVERIFY(timer);
  timer->stop();
  // The direct call runs the page's handler before it returns, so the caller can check the outcome
  // on its next line.
  QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

// Lists the tiles in the order they were added to the layout. Without a grid the list is empty,
// and an item that is not a DtcTile would appear as a null pointer.
QList<DtcTile*> tiles_in_grid_order(QWidget* content) {
  QList<DtcTile*> tiles;
  auto* grid = content->findChild<QGridLayout*>();
  if (!grid) return tiles;
  for (int i = 0; i < grid->count(); ++i) tiles.append(qobject_cast<DtcTile*>(grid->itemAt(i)->widget()));
  return tiles;
}

}  // namespace

// QObject has to be the first base class, as moc requires it.
class TestDtcPage : public QObject, panel_test::DtcPageCase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void read_locks_and_sends_stop_then_read();
  void reply_gives_tiles_stored_pending_permanent();
  void seven_codes_fill_rows_of_three();
  void empty_or_error_reply_shows_no_dtc_found_data();
  void empty_or_error_reply_shows_no_dtc_found();
  void broken_reply_ends_the_wait_without_message();
  void read_without_anyone_to_answer_says_so_data();
  void read_without_anyone_to_answer_says_so();
  void read_without_reply_says_no_response();
  void countdown_shows_00s_before_the_wait_ends();
  void confirmed_clear_sends_clear_and_waits();
  void clear_ends_as_the_agent_says_data();
  void clear_ends_as_the_agent_says();
  void clear_result_during_a_read_is_ignored();
  void declined_clear_sends_nothing_data();
  void declined_clear_sends_nothing();
  void a_new_wait_replaces_the_running_one();
  void double_touch_opens_the_document();
  void wire_diagram_without_document_names_wire();
  void description_height_follows_its_text_and_font_data();
  void description_height_follows_its_text_and_font();

 private:
  bool sidebar_locked() const;
  // Belongs to the test object, so it outlives the page that init opens and cleanup closes.
  RecordingPublisher publisher;
};

void TestDtcPage::init() {
  QVERIFY(dir.isValid());
  // Cleared before the page opens, so a command sent during opening would still show up in tests
  // that expect none.
  publisher.sent.clear();
  open_page(&publisher);
}

void TestDtcPage::cleanup() {
  close_page();
}

// True only when the rows, the sidebar's own flag, the list and the settings button are all
// locked. A false result therefore shows just that one of them is free, which is why some tests
// check single parts as well.
bool TestDtcPage::sidebar_locked() const {
  bool rows_locked = true;
  for (int i = 0; i < ui.listWidget->count(); ++i)
    rows_locked = rows_locked && !(ui.listWidget->item(i)->flags() & Qt::ItemIsEnabled);
  return rows_locked && !ui.sidebar.sidebar_enabled && !ui.listWidget->isEnabled() &&
         !ui.btnSetting->isEnabled();
}

void TestDtcPage::read_locks_and_sends_stop_then_read() {
  dtc->load_dtc_info(0);
  QVERIFY(publisher.sent.empty());  // both leave on timers
  QVERIFY(dtc->loading_active);
  // The brackets hold no number until the countdown ticks for the first time.
  QCOMPARE(dtc->loading_overlay->label->text(), QStringLiteral("Fetching DTC Codes... (s)"));
  QVERIFY(sidebar_locked());
  QVERIFY(!dtc->Read_DTC_button->isEnabled());
  QVERIFY(!dtc->clear_button->isEnabled());
  QVERIFY(!dtc->Wiring_Diagram_button->isEnabled());
  QVERIFY(!dtc->content_widget->isEnabled());

  // Waits for the real timers that send the two commands; their order is checked next.
  QTRY_COMPARE_WITH_TIMEOUT(publisher.sent.size(), std::size_t(2), 5000);
  QCOMPARE(publisher.texts(), (std::vector<std::string>{STOP, READ}));
  QCOMPARE(publisher.sent[1].first, std::string("dt/ui_to_app/cmd"));

  // The first tick shows one second less than the whole wait, here 44. The real countdown must not
  // have ticked before this call, or the number would be lower.
  fire(dtc->_countdown_timer);
  QCOMPARE(dtc->loading_overlay->label->text(), QStringLiteral("Fetching DTC Codes... (44s)"));
  QCOMPARE(dtc->_loading_timer->interval(), DynamicDTCPage::kReadWaitMs);
}

void TestDtcPage::reply_gives_tiles_stored_pending_permanent() {
  dtc->load_dtc_info(0);
  // P0420 is both stored and permanent and must give two tiles, while the empty pending list gives
  // none.
  dtc->on_mqtt_response(packet(
      R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0300","P0420"],"PNDDTC":[],"PRMDTC":["P0420"]}})"));

  QVERIFY(!dtc->loading_active);
  QVERIFY(!dtc->loading_overlay);
  QVERIFY(!sidebar_locked());
  QVERIFY(ui.sidebar.sidebar_enabled);
  QVERIFY(dtc->Read_DTC_button->isEnabled());
  QVERIFY(dtc->clear_button->isEnabled());
  QVERIFY(dtc->Wiring_Diagram_button->isEnabled());
  QCOMPARE(dtc->dtc_data, (QStringList{"P0300", "P0420", "P0420"}));

  const QList<DtcTile*> tiles = tiles_in_grid_order(dtc->content_widget);
  QCOMPARE(tiles.size(), 3);
  const QStringList kinds = {"Stored", "Stored", "Permanent"};
  const QStringList codes = {"P0300", "P0420", "P0420"};
  auto* grid = dtc->content_widget->findChild<QGridLayout*>();
  for (int i = 0; i < 3; ++i) {
    // Three tiles just fill row 0, so tile i stands in column i.
    QCOMPARE(grid->itemAtPosition(0, i)->widget(), tiles[i]);
    QCOMPARE(tiles[i]->code, codes[i]);
    // The angle brackets make the match cover the whole text between two tags, not a part of a
    // longer word.
    QVERIFY(tiles[i]->heading->text().contains(">" + kinds[i] + "<"));
    QVERIFY(tiles[i]->heading->text().contains(">" + codes[i] + "<"));
  }
  QCOMPARE(tiles[0]->description_label->text(),
           QStringLiteral("Random/Multiple Cylinder Misfire Detected"));
  QVERIFY(!dtc->no_dtc_label);
}

void TestDtcPage::seven_codes_fill_rows_of_three() {
  // No read was started, so this also shows that a reply builds tiles without a running wait. The
  // lists hold 2 + 3 + 2 = 7 codes.
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{
      "STRDTC":["P0133","P0420"],"PNDDTC":["P0133","P0420","P0A80"],"PRMDTC":["U0100","P0300"]}})"));
  auto* grid = dtc->content_widget->findChild<QGridLayout*>();
  QVERIFY(grid);
  // One counter for each of the three expected rows; seven tiles at three to a row give 3, 3 and
  // 1.
  QList<int> per_row(3, 0);
  for (int i = 0; i < grid->count(); ++i) {
    int row, column, rows, columns;
    grid->getItemPosition(i, &row, &column, &rows, &columns);
    ++per_row[row];
  }
  QCOMPARE(per_row, (QList<int>{3, 3, 1}));
  const QList<DtcTile*> tiles = tiles_in_grid_order(dtc->content_widget);
  // Index 4 is the third pending code: the stored ones take 0 and 1, the pending ones 2 to 4.
  QCOMPARE(tiles[4]->code, QStringLiteral("P0A80"));
  // A code without a description of its own gets this general text.
  QCOMPARE(tiles[4]->description_label->text(), QStringLiteral("Please refer DTC Document"));
}

void TestDtcPage::empty_or_error_reply_shows_no_dtc_found_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QString>("message");
  QTest::newRow("three empty lists")
      << QByteArray(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[],"PNDDTC":[],"PRMDTC":[]}})")
      << "No DTC found";
  QTest::newRow("no ECU yet") << QByteArray(R"({"TYP":1,"CMD":1,"ERROR":1,"DATA":{"msg":"COMER"}})")
                              << "No ECU connected";
  QTest::newRow("no answer") << QByteArray(R"({"TYP":1,"CMD":1,"ERROR":1,"DATA":{"msg":"NORES"}})")
                             << "No response from ECU";
}

void TestDtcPage::empty_or_error_reply_shows_no_dtc_found() {
  QFETCH(QByteArray, reply);
  QFETCH(QString, message);
  // Puts one tile on the page first, so that its removal can be seen below. The two lists left out
  // of this reply count as empty.
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0300"]}})"));
  QCOMPARE(tiles_in_grid_order(dtc->content_widget).size(), 1);
  dtc->load_dtc_info(0);
  dtc->on_mqtt_response(packet(reply.constData()));

  QVERIFY(!dtc->loading_active);
  QVERIFY(dtc->no_dtc_label);
  QCOMPARE(dtc->no_dtc_label->text(), message);
  QVERIFY(dtc->no_dtc_label->isVisible());
  // With no codes shown there is nothing to clear, but a new read must stay possible.
  QVERIFY(!dtc->clear_button->isEnabled());
  QVERIFY(dtc->Read_DTC_button->isEnabled());
  QCOMPARE(tiles_in_grid_order(dtc->content_widget).size(), 0);
  QVERIFY(!sidebar_locked());
}

void TestDtcPage::broken_reply_ends_the_wait_without_message() {
  dtc->load_dtc_info(0);
  // STRDTC is a string where a list belongs. The wait must end all the same, or the page would
  // stay locked until the time-out.
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":"P0300"}})"));
  QVERIFY(!dtc->loading_active);
  QVERIFY(!dtc->no_dtc_label);
  QVERIFY(!sidebar_locked());
}

// With no ECU, or no diagnostic service, nobody would answer: the page says
// so at once, sends nothing and keeps Read DTC for a new try where it helps.
void TestDtcPage::read_without_anyone_to_answer_says_so_data() {
  QTest::addColumn<int>("fi");
  QTest::addColumn<bool>("service_silent");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("read_enabled");
  // An fi of 1 makes the page report that no ECU is connected; the second row keeps it at 0, so
  // that only the silent service can cause the message.
  QTest::newRow("no ECU") << 1 << false << "No ECU connected" << true;
  QTest::newRow("service silent") << 0 << true << "Diagnostic service not answering" << false;
}

// Precise timers, the countdown's last tick before the end: the screen reads
// "00s" before the wait ends (a coarse end timer may fire a second early).
void TestDtcPage::countdown_shows_00s_before_the_wait_ends() {
  // The test compares painted texts, and a window that is not exposed is not painted.
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  dtc->_refresh_ui();  // as a read does first: the tiles' area fills the page
  dtc->_show_loading(QStringLiteral("Fetching DTC Codes..."), 3000);
  QCOMPARE(dtc->_countdown_timer->timerType(), Qt::PreciseTimer);
  QCOMPARE(dtc->_loading_timer->timerType(), Qt::PreciseTimer);
  panel_test::PaintedTexts painted(dtc->loading_overlay->label);
  QTRY_VERIFY_WITH_TIMEOUT(!dtc->loading_active, 10000);
  // A wait of 3000 ms starts without a number and then ticks down through 02, 01 and 00. If the
  // end timer fired before the last tick, the fourth text would be missing.
  QCOMPARE(painted.distinct(),
           (QStringList{"Fetching DTC Codes... (s)", "Fetching DTC Codes... (02s)",
                        "Fetching DTC Codes... (01s)", "Fetching DTC Codes... (00s)"}));
}

void TestDtcPage::read_without_anyone_to_answer_says_so() {
  QFETCH(int, fi);
  QFETCH(bool, service_silent);
  QFETCH(QString, message);
  QFETCH(bool, read_enabled);
  AgentWatch watch;
  // Firing the watch's deadline stands for the agent's silence, so the test need not wait for it.
  if (service_silent) fire(watch.deadline());
  QCOMPARE(agent_answering(), !service_silent);
  set_fi(fi);
  dtc->load_dtc_info(0);

  QVERIFY(!dtc->loading_active);
  QVERIFY(!dtc->loading_overlay);
  QVERIFY(!sidebar_locked());
  QVERIFY(dtc->no_dtc_label);
  QCOMPARE(dtc->no_dtc_label->text(), message);
  QVERIFY(!dtc->clear_button->isEnabled());
  QCOMPARE(dtc->Read_DTC_button->isEnabled(), read_enabled);
  // A second page reading with the ECU present starts its timers later, so
  // once its read command is out, any command of the first page would be too.
  watch.note_message();
  // The second page has a publisher of its own, so its commands cannot be mistaken for those of
  // the page under test.
  RecordingPublisher marker_publisher;
  QWidget other_page;
  DynamicDTCPage marker(&other_page, &marker_publisher, nullptr);
  // Set back to 0 before the marker page reads, because with 1 it would send nothing either.
  set_fi(0);
  marker.load_dtc_info(0);
  // Two messages are the stop and the read command, so the marker's read has gone out.
  QTRY_COMPARE_WITH_TIMEOUT(marker_publisher.sent.size(), std::size_t(2), 5000);
  QVERIFY(publisher.sent.empty());
}

// A read that gets no reply within its wait is no "No DTC found".
void TestDtcPage::read_without_reply_says_no_response() {
  dtc->load_dtc_info(0);
  fire(dtc->_loading_timer);
  QVERIFY(!dtc->loading_active);
  QVERIFY(!sidebar_locked());
  // The same words as for an agent reply of NORES, reached here through the end timer.
  QCOMPARE(dtc->no_dtc_label->text(), QStringLiteral("No response from ECU"));
  QVERIFY(!dtc->clear_button->isEnabled());
  QVERIFY(dtc->Read_DTC_button->isEnabled());
}

void TestDtcPage::confirmed_clear_sends_clear_and_waits() {
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0300"]}})"));
  QCOMPARE(publisher.texts(), std::vector<std::string>{READINESS});  // the lamp row's read
  publisher.sent.clear();
  // Has to be set up before the action: the box is modal and holds clear_dtc_action until it is
  // answered, while the helper's timer runs in the box's event loop.
  answer_next_message_box(QMessageBox::Yes);
  dtc->clear_dtc_action();

  // The clear command is sent at once and with no stop before it, unlike a read, whose two
  // commands leave on timers.
  QCOMPARE(publisher.texts(), std::vector<std::string>{CLEAR});
  QVERIFY(dtc->loading_active);
  QCOMPARE(dtc->loading_overlay->label->text(), QStringLiteral("Clearing DTC Codes.. (s)"));
  // The old tiles go when the clear starts, before its result is known.
  QCOMPARE(tiles_in_grid_order(dtc->content_widget).size(), 0);
  QVERIFY(sidebar_locked());

  // What the entry flow does when the agent reports "DTC_CLEARED".
  dtc->on_clear_result(true);
  QVERIFY(!dtc->loading_active);
  QVERIFY(!sidebar_locked());
  QCOMPARE(dtc->no_dtc_label->text(), QStringLiteral("Cleared DTC codes..."));
  QVERIFY(!dtc->clear_button->isEnabled());
  QVERIFY(dtc->Read_DTC_button->isEnabled());
  QCOMPARE(publisher.texts(), std::vector<std::string>{CLEAR});  // no read follows
}

// Only the agent's "DTC_CLEARED" shows the codes cleared; its "NORES" and a
// wait without any word show that they were not.
void TestDtcPage::clear_ends_as_the_agent_says_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("message");
  QTest::newRow("cleared") << "DTC_CLEARED" << "Cleared DTC codes...";
  QTest::newRow("refused") << "NORES" << "DTC codes were not cleared";
  QTest::newRow("no word") << "" << "DTC codes were not cleared";
}

void TestDtcPage::clear_ends_as_the_agent_says() {
  QFETCH(QString, word);
  QFETCH(QString, message);
  // Starts the clear wait directly, without the confirmation box.
  dtc->load_dtc_info(1);
  QCOMPARE(dtc->_loading_timer->interval(), DynamicDTCPage::kClearWaitMs);
  // An empty word stands for an agent that never answers, so the wait runs into its end timer.
  if (word.isEmpty())
    fire(dtc->_loading_timer);
  else
    dtc->on_clear_result(word == "DTC_CLEARED");
  QVERIFY(!dtc->loading_active);
  QVERIFY(!sidebar_locked());
  QCOMPARE(dtc->no_dtc_label->text(), message);
  QVERIFY(!dtc->clear_button->isEnabled());
  QVERIFY(dtc->Read_DTC_button->isEnabled());
  // One message at a time.
  QCOMPARE(dtc->content_widget->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// A late word of an earlier clear does not end a read.
void TestDtcPage::clear_result_during_a_read_is_ignored() {
  dtc->load_dtc_info(0);
  // Both results are tried, since either could arrive late, and neither may end the read or leave
  // a message.
  dtc->on_clear_result(true);
  dtc->on_clear_result(false);
  QVERIFY(dtc->loading_active);
  QVERIFY(!dtc->no_dtc_label);
}

// Should the box lack the requested button, the helper rejects it, which has to count as declining
// too.
void TestDtcPage::declined_clear_sends_nothing_data() {
  QTest::addColumn<int>("answer");
  QTest::newRow("No") << int(QMessageBox::No);
  QTest::newRow("Cancel") << int(QMessageBox::Cancel);
}

void TestDtcPage::declined_clear_sends_nothing() {
  QFETCH(int, answer);
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0300"]}})"));
  publisher.sent.clear();  // the lamp row's readiness read
  answer_next_message_box(QMessageBox::StandardButton(answer));
  dtc->clear_dtc_action();
  QVERIFY(publisher.sent.empty());
  QVERIFY(!dtc->loading_active);
  // The codes are still there, so their tile and the clear button must remain as they were.
  QCOMPARE(tiles_in_grid_order(dtc->content_widget).size(), 1);
  QVERIFY(dtc->clear_button->isEnabled());
}

void TestDtcPage::a_new_wait_replaces_the_running_one() {
  dtc->load_dtc_info(0);
  QPointer<LoadingWindow> first = dtc->loading_overlay;
  // An end timer left over from the first wait would cut the second one short, so its deletion is
  // checked as well as the overlay's.
  QPointer<QTimer> first_end = dtc->_loading_timer;
  dtc->load_dtc_info(0);
  // Delivers posted deletions now, as the test does not return to the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!first);
  QVERIFY(!first_end);
  QCOMPARE(dtc->content_widget->findChildren<LoadingWindow*>().size(), 1);
}

void TestDtcPage::double_touch_opens_the_document() {
  QVERIFY(write_text_file(dir.filePath("config.json"),
                          R"({"can_port": {"Engine_type": "Maruti"}})"));
  QVERIFY(write_text_document(dir.filePath("dtc/Maruti/P0300.pdf"), "P0300", {"one", "two"}));
  dtc->on_mqtt_response(packet(R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0300"]}})"));
  DtcTile* tile = tiles_in_grid_order(dtc->content_widget).at(0);

  // The tile gets further events after the double touch, so opening the document must not delete
  // it.
  QTest::mouseDClick(tile, Qt::LeftButton);
  QTest::mouseRelease(tile, Qt::LeftButton);  // the second touch lifts, as a finger's does

  // Searched for under page_4, because the overlay covers that page and is its child. The QPointer
  // shows later whether closing destroyed it.
  QPointer<InfoPage> overlay = ui.page_4->findChild<InfoPage*>();
  QVERIFY(overlay);
  QCOMPARE(overlay->parentWidget(), ui.page_4);
  QVERIFY(overlay->isVisible());
  QVERIFY(overlay->pdf_viewer);
  QVERIFY(!ui.sidebar.sidebar_enabled);
  QVERIFY(!ui.listWidget->isEnabled());

  QTest::mouseClick(overlay->close_button, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!overlay);
  QVERIFY(ui.sidebar.sidebar_enabled);
  QVERIFY(ui.listWidget->isEnabled());
  QVERIFY(ui.btnSetting->isEnabled());
}

void TestDtcPage::wire_diagram_without_document_names_wire() {
  // No Wire document exists for this engine type, so the overlay falls back to its message.
  QVERIFY(write_text_file(dir.filePath("config.json"), R"({"can_port": {"Engine_type": "Jeep"}})"));
  QTest::mouseClick(dtc->Wiring_Diagram_button, Qt::LeftButton);
  auto* overlay = ui.page_4->findChild<InfoPage*>();
  QVERIFY(overlay);
  QVERIFY(!overlay->pdf_viewer);
  QCOMPARE(overlay->message_label->text(), QStringLiteral("No PDF available for Wire"));
  overlay->hide_page();
}

void TestDtcPage::description_height_follows_its_text_and_font_data() {
  // The rows change the text alone, the font size alone and both, so a height that goes stale for
  // just one of these changes is found.
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("point_size");
  QTest::newRow("longer text")
      << QStringLiteral(
             "Evaporative Emission System Leak Detected (very small leak) in the purge line")
      << 12;
  QTest::newRow("larger font") << QStringLiteral("Random/Multiple Cylinder Misfire Detected") << 20;
  QTest::newRow("both") << QStringLiteral("Catalyst System Efficiency Below Threshold Bank 1")
                        << 16;
}

// The tile's description answers the height for a width as a plain label
// would, also after its text or font changed under heights it already gave.
void TestDtcPage::description_height_follows_its_text_and_font() {
  QFETCH(QString, text);
  QFETCH(int, point_size);
  const QFont font(QString(), 12, QFont::Bold);
  DtcTile tile(QStringLiteral("Stored"), QStringLiteral("P0300"),
               QStringLiteral("Random/Multiple Cylinder Misfire Detected"), font);
  QLabel* label = tile.description_label;
  const QList<int> widths = {60, 150, 240, 400};
  // Asks for every width before the change, so that any remembered height would be there to give a
  // wrong answer afterwards.
  for (int width : widths) QVERIFY(label->heightForWidth(width) > 0);

  label->setText(text);
  // A copy of the first font, so only the size differs and the bold weight stays.
  QFont changed = font;
  changed.setPointSize(point_size);
  label->setFont(changed);

  // The reference label needs the same text, font, wrapping and alignment, since its height
  // depends on them. It is new and has given no earlier heights.
  QLabel plain(text);
  plain.setFont(changed);
  plain.setWordWrap(true);
  plain.setAlignment(Qt::AlignCenter);
  for (int width : widths) QCOMPARE(label->heightForWidth(width), plain.heightForWidth(width));
}

QTEST_MAIN(TestDtcPage)
#include "test_dtc_page.moc"
