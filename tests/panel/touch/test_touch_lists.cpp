// A finger on the lists of the panel, through the X server: a double touch
// on a trouble code opens it whether the list scrolls or not and however
// quick the finger, a drag scrolls and opens nothing, a touch on a settings
// table's cell acts in a table that scrolls; the tiles of a grid share one
// width; the page's message with no vehicle is whole and in the middle.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTableWidget>
#include <QtTest>
#include <chrono>
#include <memory>

#include "dtc_doc_writer.h"
#include "page_test_support.h"
#include "panel/base/agent_watch.h"
#include "panel/base/json_variant.h"
#include "panel/pages/dtctile.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/infopage.h"
#include "panel/pages/live_trends.h"
#include "panel/pages/liveplotview.h"
#include "panel/pages/settings_page.h"
#include "panel/widgets/kinetic_scrolling.h"
#include "panel/widgets/togglebutton.h"
#include "panel_form_fixture.h"
#include "panel_test_support.h"
#include "x_finger.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

constexpr int kWaitMs = 5000;

// Codes of the catalogue and codes it lacks, so the descriptions differ in length.
const QStringList kCodes = {"P0300", "P0171", "P0420", "U1234", "P0133",
                            "P0101", "P0442", "B1999", "P0455", "C0035"};

QVariantMap dtc_reply(const QStringList& codes) {
  json stored = json::array();
  for (const QString& code : codes) stored.push_back(code.toStdString());
  const json reply = {{"TYP", 1}, {"CMD", 1}, {"DATA", {{"STRDTC", stored}}}};
  return json_to_variant(nlohmann::json::parse(reply.dump())).toMap();
}

QList<DtcTile*> tiles_in_grid_order(QWidget* content) {
  QList<DtcTile*> tiles;
  auto* grid = content->findChild<QGridLayout*>();
  if (!grid) return tiles;
  for (int i = 0; i < grid->count(); ++i)
    tiles.append(qobject_cast<DtcTile*>(grid->itemAt(i)->widget()));
  return tiles;
}

// The list's scroller has ended its drag and glide.
bool comes_to_rest(QAbstractScrollArea* list) {
  return QTest::qWaitFor(
      [list] { return QScroller::scroller(list->viewport())->state() == QScroller::Inactive; }, kWaitMs);
}

QRect rect_in_window(const QWidget* widget) {
  return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The bounding box of the dark (text) pixels of `picture` inside `area`.
QRect ink_in(const QImage& picture, const QRect& area) {
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(picture.pixel(x, y)) < 80) ink |= QRect(x, y, 1, 1);
  return ink;
}

}  // namespace

class TestTouchLists : public QObject, panel_test::DtcPageCase {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(finger.ok(), "no X display with XTest: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    QVERIFY(dir.isValid());
  }
  void init() { open_page(&publisher); }
  void cleanup() {
    for (InfoPage* overlay : ui.page_4->findChildren<InfoPage*>()) overlay->hide_page();
    close_page();
  }

  void double_touch_on_a_code_opens_it_data();
  void double_touch_on_a_code_opens_it();
  void double_touch_after_scrolling_opens_the_code_shown();
  void drag_scrolls_and_opens_nothing();
  void tiles_of_a_grid_share_one_width_data();
  void tiles_of_a_grid_share_one_width();
  void message_without_vehicle_is_whole_and_centred_data();
  void message_without_vehicle_is_whole_and_centred();
  void touch_on_a_live_tile_opens_its_plot_in_a_scrolling_list_data();
  void touch_on_a_live_tile_opens_its_plot_in_a_scrolling_list();
  void taps_choose_a_can_setting_in_the_scrolling_column();
  void touch_on_a_settings_cell_acts_in_a_scrolling_table_data();
  void touch_on_a_settings_cell_acts_in_a_scrolling_table();

 private:
  // The page with `count` codes, laid out on the shown window, their documents written.
  QScrollArea* show_codes(int count) {
    if (!write_text_file(dir.filePath("config.json"), R"({"can_port": {"Engine_type": "Maruti"}})"))
      return nullptr;
    for (const QString& code : kCodes.mid(0, count))
      if (!write_text_document(dir.filePath("dtc/Maruti/" + code + ".pdf"), code, {"one"}))
        return nullptr;
    dtc->on_mqtt_response(dtc_reply(kCodes.mid(0, count)));
    if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
    QCoreApplication::processEvents();
    return dtc->content_widget->findChild<QScrollArea*>();
  }
  bool document_open() const {
    for (InfoPage* overlay : ui.page_4->findChildren<InfoPage*>())
      if (overlay->isVisible()) return true;
    return false;
  }
  // The tile's touches, counted from its signal.
  QString touched_code(const QList<DtcTile*>& tiles, const std::function<bool()>& touch) {
    QString touched;
    int touches = 0;
    QList<QMetaObject::Connection> watching;
    for (DtcTile* tile : tiles)
      watching << connect(tile, &DtcTile::double_touched, this, [&](const QString& code) {
        touched = code;
        ++touches;
      });
    if (!touch()) touched = QStringLiteral("(the finger's events did not arrive)");
    for (const auto& connection : watching) disconnect(connection);
    return touches > 1 ? QStringLiteral("(%1 double touches)").arg(touches) : touched;
  }

  panel_test::RecordingPublisher publisher;
  XFinger finger;
};

void TestTouchLists::double_touch_on_a_code_opens_it_data() {
  QTest::addColumn<int>("codes");
  QTest::addColumn<int>("interval_ms");
  for (const int codes : {5, 8})
    for (const int interval : {30, 150, 450})
      QTest::addRow("%d codes, %d ms", codes, interval) << codes << interval;
}

void TestTouchLists::double_touch_on_a_code_opens_it() {
  QFETCH(int, codes);
  QFETCH(int, interval_ms);
  QScrollArea* area = show_codes(codes);
  QVERIFY(area);
  // Eight codes are more than the page shows: the list scrolls; five are not.
  QCOMPARE(area->verticalScrollBar()->maximum() > 0, codes > 5);
  const QList<DtcTile*> tiles = tiles_in_grid_order(dtc->content_widget);
  QCOMPARE(tiles.size(), codes);
  DtcTile* tile = tiles.at(1);
  const QString code = touched_code(tiles, [&] {
    return finger.double_tap(XFinger::at(tile), std::chrono::milliseconds(interval_ms));
  });
  QCOMPARE(code, tile->code);
  QVERIFY(document_open());
}

void TestTouchLists::double_touch_after_scrolling_opens_the_code_shown() {
  QScrollArea* area = show_codes(10);
  QVERIFY(area);
  const QList<DtcTile*> tiles = tiles_in_grid_order(dtc->content_widget);
  DtcTile* last = tiles.back();
  const QRect viewport = rect_in_window(area->viewport());
  QVERIFY(!viewport.contains(rect_in_window(last)));
  const QPoint start = XFinger::at(area->viewport(), area->viewport()->rect().center());
  for (int drag = 0; drag < 5 && !viewport.contains(rect_in_window(last)); ++drag) {
    QVERIFY(finger.drag(start, start - QPoint(0, 200), 300ms));
    QVERIFY(comes_to_rest(area));
  }
  QVERIFY(viewport.contains(rect_in_window(last)));
  QVERIFY(!document_open());
  const QString code = touched_code(tiles, [&] { return finger.double_tap(XFinger::at(last), 150ms); });
  QCOMPARE(code, last->code);
  QVERIFY(document_open());
}

void TestTouchLists::drag_scrolls_and_opens_nothing() {
  QScrollArea* area = show_codes(8);
  QVERIFY(area);
  const QList<DtcTile*> tiles = tiles_in_grid_order(dtc->content_widget);
  // Down and up on one tile, as a double touch would, but moving between.
  DtcTile* tile = tiles.at(4);
  const QPoint on_tile = XFinger::at(tile);
  const QString code = touched_code(tiles, [&] {
    return finger.tap(on_tile) && finger.drag(on_tile, on_tile - QPoint(0, 150), 200ms);
  });
  QCOMPARE(code, QString());
  QVERIFY(comes_to_rest(area));
  QVERIFY(area->verticalScrollBar()->value() > 0);
  QVERIFY(!document_open());
}

void TestTouchLists::tiles_of_a_grid_share_one_width_data() {
  QTest::addColumn<int>("codes");
  QTest::newRow("one row") << 3;
  QTest::newRow("rows of three and one") << 7;
  QTest::newRow("a list that scrolls") << 10;
}

void TestTouchLists::tiles_of_a_grid_share_one_width() {
  QFETCH(int, codes);
  QVERIFY(show_codes(codes));
  const QList<DtcTile*> tiles = tiles_in_grid_order(dtc->content_widget);
  QCOMPARE(tiles.size(), codes);
  // The descriptions differ in length: a column that took its longest text
  // would be wider than the others.
  QSet<int> description_widths;
  for (DtcTile* tile : tiles)
    description_widths << tile->description_label->fontMetrics().horizontalAdvance(
        tile->description_label->text());
  QVERIFY(description_widths.size() > 1);
  // One width, give or take the pixel that dividing the row's width by
  // three leaves over.
  for (DtcTile* tile : tiles)
    QVERIFY2(std::abs(tile->width() - tiles.front()->width()) <= 1,
             qPrintable(QStringLiteral("%1 is %2 px wide, %3 %4 px")
                            .arg(tile->code)
                            .arg(tile->width())
                            .arg(tiles.front()->code)
                            .arg(tiles.front()->width())));
  // Three columns side by side, none past the list's edge.
  const int width = tiles.front()->width();
  QVERIFY(tiles.at(1)->x() >= tiles.at(0)->x() + width - 1);
  QVERIFY(tiles.at(2)->x() >= tiles.at(1)->x() + width - 1);
  QVERIFY(tiles.at(2)->geometry().right() < tiles.at(2)->parentWidget()->width());
}

void TestTouchLists::message_without_vehicle_is_whole_and_centred_data() {
  QTest::addColumn<bool>("shown_first");
  QTest::addColumn<bool>("service_silent");
  QTest::addColumn<QString>("message");
  QTest::newRow("first entry: read before the page is shown")
      << false << false << QStringLiteral("No ECU connected");
  QTest::newRow("page already on the screen") << true << false << QStringLiteral("No ECU connected");
  // Wider than the message's usual 300 px.
  QTest::newRow("first entry, the service silent")
      << false << true << QStringLiteral("Diagnostic service not answering");
}

void TestTouchLists::message_without_vehicle_is_whole_and_centred() {
  QFETCH(bool, shown_first);
  QFETCH(bool, service_silent);
  QFETCH(QString, message);
  auto watch = std::make_unique<AgentWatch>(nullptr, 1);
  if (service_silent) {
    watch->start();
    QVERIFY(QTest::qWaitFor([] { return !agent_answering(); }, kWaitMs));
  }
  // The page as the entry flow builds it: on a window not yet shown, read
  // (with no vehicle) before it is made current.
  close_page();
  panel_test::FormWindow fresh;
  override_configs_dir(dir.path());
  set_fi(1);
  auto* page = new DynamicDTCPage(fresh.ui.page_4, &publisher, &fresh.ui.sidebar);
  if (shown_first) {
    fresh.show_page(fresh.ui.page_4);
    QVERIFY(QTest::qWaitForWindowExposed(&fresh.window));
  }
  page->load_dtc_info(0);
  fresh.show_page(fresh.ui.page_4);
  QVERIFY(QTest::qWaitForWindowExposed(&fresh.window));
  QCoreApplication::processEvents();
  auto* label = page->no_dtc_label.data();
  QVERIFY(label);
  QCOMPARE(label->text(), message);

  const QRect content = rect_in_window(page->content_widget);
  const QRect shown = rect_in_window(label);
  QVERIFY2(content.contains(shown), qPrintable(QStringLiteral("label at %1,%2 %3x%4")
                                                   .arg(shown.x()).arg(shown.y())
                                                   .arg(shown.width()).arg(shown.height())));
  // What the screen shows: the text's ink, inside the label with room on
  // both sides (nothing cut off), in the middle of the content.
  const QImage picture = fresh.window.grab().toImage();
  const QRect ink = ink_in(picture, shown);
  QVERIFY(!ink.isEmpty());
  QVERIFY2(ink.left() > shown.left() && ink.right() < shown.right(),
           qPrintable(QStringLiteral("ink %1..%2 in label %3..%4")
                          .arg(ink.left()).arg(ink.right()).arg(shown.left()).arg(shown.right())));
  QVERIFY(ink.width() >= label->fontMetrics().horizontalAdvance(label->text()) * 9 / 10);
  QVERIFY2(std::abs(ink.center().x() - content.center().x()) <= 3,
           qPrintable(QStringLiteral("ink centre %1, content centre %2")
                          .arg(ink.center().x()).arg(content.center().x())));
  QVERIFY(std::abs(ink.center().y() - content.center().y()) <= 3);
  // The service answers again, and no deadline is left, for the cases after this.
  watch->note_message();
  watch.reset();
  QVERIFY(agent_answering());
  delete page;
  panel_test::clear_page(fresh.ui.page_4);
  set_fi(0);
  open_page(&publisher);  // for cleanup
}

void TestTouchLists::touch_on_a_live_tile_opens_its_plot_in_a_scrolling_list_data() {
  QTest::addColumn<bool>("drag");
  QTest::newRow("tap") << false;
  QTest::newRow("drag over the tile") << true;
}

void TestTouchLists::touch_on_a_live_tile_opens_its_plot_in_a_scrolling_list() {
  QFETCH(bool, drag);
  // More sensors than the page shows at once.
  json sensors = json::array();
  for (int i = 0; i < 24; ++i)
    sensors.push_back({{"name", "S" + std::to_string(i)}, {"fname", "Sensor " + std::to_string(i)},
                       {"unit", "V"}, {"show", 1}});
  QVERIFY(write_text_file(dir.filePath("live.json"),
                          QByteArray::fromStdString(json{{"live_page", {{"sensors", sensors}}}}.dump())));
  QWidget page;
  page.setGeometry(0, 0, 881, 600);
  page.show();
  QVERIFY(QTest::qWaitForWindowExposed(&page));
  auto live = std::make_unique<DynamicLivePage>(&page, &publisher, dir.filePath("live.json"));
  live->request_pause_ms = 0;
  live->load_live_sensors();
  QCoreApplication::processEvents();
  auto* area = page.findChild<QScrollArea*>();
  QVERIFY(area);
  QVERIFY(scrolls_with_finger(area->viewport()));
  QVERIFY(area->verticalScrollBar()->maximum() > 0);
  QCOMPARE(live->param_labels.size(), 24);
  // A tile of the second row, so a drag upwards has room on the screen.
  QWidget* tile = live->param_labels.at(5).value_label->parentWidget();
  QVERIFY(rect_in_window(area->viewport()).contains(rect_in_window(tile)));
  if (drag) {
    QVERIFY(finger.drag(XFinger::at(tile), XFinger::at(tile) - QPoint(0, 200), 300ms));
    QVERIFY(comes_to_rest(area));
    QVERIFY(area->verticalScrollBar()->value() > 0);
    QVERIFY(!live->trends->plot_view);
  } else {
    QVERIFY(finger.tap(XFinger::at(tile)));
    QPointer<LivePlotView> view = live->trends->plot_view;
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->title_label->text(), QStringLiteral("Sensor 5 [V]: last 60 s"));
    QCOMPARE(area->verticalScrollBar()->value(), 0);
  }
  live.reset();
  qDeleteAll(page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void TestTouchLists::touch_on_a_settings_cell_acts_in_a_scrolling_table_data() {
  QTest::addColumn<bool>("live_table");
  QTest::addColumn<bool>("drag");
  for (const bool live : {false, true})
    for (const bool drag : {false, true})
      QTest::addRow("%s table, %s", live ? "live" : "home", drag ? "drag over the cell" : "tap")
          << live << drag;
}

void TestTouchLists::touch_on_a_settings_cell_acts_in_a_scrolling_table() {
  QFETCH(bool, live_table);
  QFETCH(bool, drag);
  // Enough sensors for each table to scroll, in the column that scrolls too.
  json sensors = json::array();
  for (int i = 0; i < 30; ++i)
    sensors.push_back({{"name", "S" + std::to_string(i)}, {"fname", "Sensor " + std::to_string(i)},
                       {"show", 0}});
  const json config = {{"can_port", {{"Engine_type", "Maruti"}}},
                       {"Maruti", {{"sensors", sensors}}},
                       {"live_page", {{"sensors", sensors}}}};
  panel_test::FormWindow settings;
  settings.ui.stackedWidget->setCurrentWidget(settings.ui.page_6);
  if (live_table)
    load_live_settings(&settings.ui.settings, config);
  else
    load_home_settings(&settings.ui.settings, config);
  enable_kinetic_scrolling(settings.ui.scrollArea->viewport(), {.deceleration_factor = 0.05});
  settings.show_page(settings.ui.page_6);
  QVERIFY(QTest::qWaitForWindowExposed(&settings.window));
  QTableWidget* table = live_table ? settings.ui.tblLive : settings.ui.tblHome;
  QVERIFY(scrolls_with_finger(table->viewport()));
  // The list the finger drags: the table, or the column holding it when the
  // table shows all its rows.
  QAbstractScrollArea* list = table;
  if (table->verticalScrollBar()->maximum() == 0) list = settings.ui.scrollArea;
  QVERIFY(scrolls_with_finger(list->viewport()));
  QVERIFY(list->verticalScrollBar()->maximum() > 0);

  // The lowest row wholly on the screen, so a drag upwards has room.
  const QRect shown = rect_in_window(list->viewport()) & settings.window.rect();
  int row = 0;
  while (row + 1 < table->rowCount() && shown.contains(rect_in_window(table->cellWidget(row + 1, 3))))
    ++row;
  QVERIFY(row > 2);
  QWidget* holder = table->cellWidget(row, 3);
  auto* toggle = holder->findChild<ToggleButton*>();
  auto* box = holder->findChild<QCheckBox*>();
  QVERIFY(live_table ? toggle != nullptr : box != nullptr);
  const auto on = [&] { return live_table ? toggle->_checked : box->isChecked(); };
  const bool before = on();
  // A check box's whole cell is its target (a corner of it, off the
  // indicator); a switch is touched on itself.
  const QPoint at = live_table ? XFinger::at(toggle) : XFinger::at(holder, QPoint(3, holder->height() / 2));
  if (drag) {
    // Far enough for the table with the longest drag start distance.
    QVERIFY(finger.drag(at, at - QPoint(0, 250), 300ms));
    QVERIFY(comes_to_rest(list));
    QVERIFY(list->verticalScrollBar()->value() > 0);
    QCOMPARE(on(), before);
  } else {
    QVERIFY(finger.tap(at));
    // Once: twice would look untouched.
    QCOMPARE(on(), !before);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
  }
}

void TestTouchLists::taps_choose_a_can_setting_in_the_scrolling_column() {
  // The CAN table reads the product's own config.json (the sandbox's).
  panel_test::write_file(panel_test::config_file("config.json"),
                         R"({"can_port": {"padding": 0, "BR": 500000}})");
  json sensors = json::array();
  for (int i = 0; i < 30; ++i) sensors.push_back({{"name", "S" + std::to_string(i)}, {"show", 0}});
  panel_test::FormWindow settings;
  settings.ui.stackedWidget->setCurrentWidget(settings.ui.page_6);
  load_can_settings(&settings.ui.settings);
  load_home_settings(&settings.ui.settings,
                     {{"can_port", {{"Engine_type", "Maruti"}}}, {"Maruti", {{"sensors", sensors}}}});
  enable_kinetic_scrolling(settings.ui.scrollArea->viewport(), {.deceleration_factor = 0.05});
  settings.show_page(settings.ui.page_6);
  QVERIFY(QTest::qWaitForWindowExposed(&settings.window));
  QVERIFY(settings.ui.scrollArea->verticalScrollBar()->maximum() > 0);
  auto* rate = qobject_cast<QComboBox*>(settings.ui.tblCan->cellWidget(1, 2));
  QVERIFY(rate);
  QCOMPARE(rate->currentText(), QStringLiteral("500000"));
  QVERIFY(finger.tap(XFinger::at(rate)));
  QAbstractItemView* choices = rate->view();
  QVERIFY(QTest::qWaitFor([&] { return choices->isVisible(); }, kWaitMs));
  const int other = rate->findText(QStringLiteral("250000"));
  QVERIFY(other >= 0);
  const QRect item = choices->visualRect(choices->model()->index(other, 0));
  QVERIFY(choices->viewport()->rect().contains(item.center()));
  QVERIFY(finger.tap(XFinger::at(choices->viewport(), item.center())));
  QVERIFY(QTest::qWaitFor([&] { return !choices->isVisible(); }, kWaitMs));
  QCOMPARE(rate->currentText(), QStringLiteral("250000"));
  QCOMPARE(settings.ui.scrollArea->verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestTouchLists)
#include "test_touch_lists.moc"
