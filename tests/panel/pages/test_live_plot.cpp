// The live page over time: a sensor's last minute (history and plot, opened
// by a touch on its tile) and recording the live values to a CSV file.
#include <QDir>
#include <QStackedWidget>
#include <cmath>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "page_test_support.h"
#include "panel/base/json_variant.h"
#include "panel/pages/configs_location.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/live_history.h"
#include "panel/pages/live_recorder.h"
#include "panel/pages/live_trends.h"
#include "panel/pages/liveplot.h"
#include "panel/pages/liveplotview.h"
#include "panel_form_fixture.h"

namespace {

// The list order matters: it makes ENGRPM index 0 and SPD index 1 in param_labels and fixes the
// order of the CSV columns. ENGLD has no unit, so its heading is tested without brackets.
const QByteArray SENSORS = R"({"live_page": {"sensors": [
  {"name": "ENGRPM", "fname": "Engine RPM", "unit": "rpm", "show": 1},
  {"name": "SPD", "fname": "Speed", "unit": "km/h", "show": 1},
  {"name": "ENGLD", "fname": "Engine, load", "show": 1}]}})";

// Tests move time by adding to this base, so sample ages, row times and file names can be worked
// out exactly and nothing has to wait for real seconds.
constexpr qint64 T0 = 1'800'000'000'000;  // a wall-clock instant, ms

// nlohmann's parse throws on malformed text, so a typing slip in a packet fails the test instead
// of passing as an empty reply.
QVariantMap packet(const char* text) { return json_to_variant(nlohmann::json::parse(text)).toMap(); }

// Counts the header as a line. A file ending in a newline leaves an empty last piece after the
// split, which is dropped: "a\nb\n" gives two lines, not three. A file that can't be opened gives
// an empty list, just as an empty file does, so callers compare sizes or contents.
QStringList lines_of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

// Drives a live page with hand-made replies and a settable clock, then looks at the history, the
// plot and the recorded files. The folder, the parent widget and the publisher last for the whole
// run, while init() and cleanup() build and remove the page around each slot. Recordings therefore
// pile up in the shared folder from slot to slot. record_writes_a_row_per_reply expects a file
// name without a number, so it has to stay the first slot that records at T0; later ones count
// files relative to what they find.
class TestLivePlot : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void history_keeps_the_last_minute();
  void history_is_bounded();
  void plot_places_samples_by_time_and_value();
  void plot_breaks_the_line_where_no_value_came();
  void plot_draws_the_line();
  void touch_on_a_tile_opens_its_plot();
  void a_drag_over_a_tile_opens_nothing();
  void record_writes_a_row_per_reply();
  void recording_stops_at_the_size_limit();
  void recording_never_overwrites_and_ends_with_a_rebuild();
  void csv_fields_are_quoted_when_needed();
  void no_recording_without_values_data();
  void no_recording_without_values();
  void leaving_the_page_ends_the_recording_and_says_where();
  void a_recordings_folder_that_is_a_link_is_refused_data();
  void a_recordings_folder_that_is_a_link_is_refused();
  void screenshot_of_a_plot();

 private:
  QTemporaryDir dir;
  QWidget page;
  RecordingPublisher publisher;
  // Owned by the test: made in init(), deleted and set to null in cleanup().
  DynamicLivePage* live = nullptr;
  // The clock given to the page reads this member at each call, so raising it moves the page's
  // time at once.
  qint64 now_ms = T0;
};

// A failed check here makes Qt Test skip the slot, so no slot runs with a missing folder or
// config. The configs folder is redirected before the page is built, which puts the recordings
// under the temporary folder and not in the real one.
void TestLivePlot::init() {
  QVERIFY(dir.isValid());
  override_configs_dir(dir.path());
  QVERIFY(write_text_file(dir.filePath("config.json"), SENSORS));
  page.resize(881, 600);
  page.show();
  now_ms = T0;
  live = new DynamicLivePage(&page, &publisher, dir.filePath("config.json"));
  live->request_pause_ms = 0;
  // Set before the sensors are loaded, so whatever the page does from then on is timed by now_ms.
  // The lambda holds this, not a copy of the time.
  live->trends->clock = [this] { return QDateTime::fromMSecsSinceEpoch(now_ms); };
  live->load_live_sensors();
  // Lets pending layout work finish, so the tiles have their real size when a test presses at a
  // fixed point such as (20, 20).
  QCoreApplication::processEvents();
}

// The parent widget is reused, so it must be left bare. The page object goes first, while the
// widgets it points to still exist, then the widgets, then the layout: Qt does not install a
// second layout on a widget that still has one, and the next page would be built without its own.
void TestLivePlot::cleanup() {
  delete live;
  live = nullptr;
  qDeleteAll(page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  delete page.layout();
  // Objects given to deleteLater() wait for an event loop, which isn't running between slots.
  // Sending the events by hand keeps a closed view from turning up in the next test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  override_configs_dir(QString());
}

// The window is counted back from the time passed to samples(), not from the newest sample. Asked
// at T0 + 61 s it starts at T0 + 1 s, so the sample at T0 is out and 20 and 30 remain. Asked at T0
// + 95 s it starts at T0 + 35 s and leaves just 30. A key without samples gives an empty list.
void TestLivePlot::history_keeps_the_last_minute() {
  LiveHistory history;
  history.add("SPD", T0, 10, true);
  history.add("SPD", T0 + 30'000, 20, true);
  history.add("SPD", T0 + 61'000, 30, true);  // the first is now older than a minute
  QList<LiveSample> kept = history.samples("SPD", T0 + 61'000);
  QCOMPARE(kept.size(), 2);
  QCOMPARE(kept.first().value, 20.0);
  QCOMPARE(history.samples("SPD", T0 + 95'000).size(), 1);  // asked later: only the last minute
  QVERIFY(history.samples("ENGRPM", T0).isEmpty());
}

// The samples are 1 ms apart, so it is the count and not the age that pushes old ones out. Values
// run from 0 to MAX_SAMPLES + 49; the oldest 50 (0 to 49) go, and the first one kept is 50.
void TestLivePlot::history_is_bounded() {
  LiveHistory history;
  for (int i = 0; i < LiveHistory::MAX_SAMPLES + 50; ++i) history.add("SPD", T0 + i, i, true);
  const QList<LiveSample> kept = history.samples("SPD", T0 + LiveHistory::MAX_SAMPLES + 50);
  QCOMPARE(kept.size(), LiveHistory::MAX_SAMPLES);
  QCOMPARE(kept.first().value, 50.0);
}

// Checks the mapping from time and value to points without painting. segments() works in the
// rectangle it is given, so the widget's own size plays no part in the expected points.
void TestLivePlot::plot_places_samples_by_time_and_value() {
  LiveHistory history;
  history.add("SPD", T0 - 60'000, 0, true);
  history.add("SPD", T0 - 30'000, 50, true);
  history.add("SPD", T0, 100, true);
  LivePlot plot;
  plot.resize(640, 320);
  plot.set_clock([] { return T0; });
  plot.set_series(&history, "SPD", "km/h");
  double low = 0, high = 0;
  QVERIFY(plot.value_range(&low, &high));
  QCOMPARE(low, -5.0);   // 5 % headroom
  QCOMPARE(high, 105.0);
  // Chosen for easy numbers. The range -5 to 105 spans 110 units over 110 pixels, so y = 105 -
  // value: 0 lands at 105, 50 at 55, 100 at 5. Sixty seconds over 600 pixels is 10 pixels a
  // second, so the sample 30 s old lands at x = 300. The one exactly 60 s old still belongs to the
  // window and lands at x = 0.
  const QRectF area(0, 0, 600, 110);
  const QList<QPolygonF> pieces = plot.segments(area);
  QCOMPARE(pieces.size(), 1);
  QCOMPARE(pieces.first(), QPolygonF({QPointF(0, 105), QPointF(300, 55), QPointF(600, 5)}));

  // A single value has no span, so 5 % of it would be zero and the scale would divide by nothing.
  // The range is opened by 1 on each side instead: 42 gives 41 to 43.
  LiveHistory flat;
  flat.add("SPD", T0, 42, true);
  plot.set_series(&flat, "SPD", "km/h");
  QVERIFY(plot.value_range(&low, &high));
  QCOMPARE(low, 41.0);
  QCOMPARE(high, 43.0);
  // With no samples there is no range to report: value_range() returns false and segments()
  // returns no pieces.
  LiveHistory none;
  plot.set_series(&none, "SPD", "km/h");
  QVERIFY(!plot.value_range(&low, &high));
  QVERIFY(plot.segments(area).isEmpty());
}

// The sample marked false ends the piece before it, and its value 0 is not placed as a point. The
// first piece holds 1 and 2, the second just 3: a piece of one point is kept, so a lone value
// after a gap is not lost.
void TestLivePlot::plot_breaks_the_line_where_no_value_came() {
  LiveHistory history;
  history.add("SPD", T0 - 3000, 1, true);
  history.add("SPD", T0 - 2000, 2, true);
  history.add("SPD", T0 - 1000, 0, false);
  history.add("SPD", T0, 3, true);
  LivePlot plot;
  plot.set_clock([] { return T0; });
  plot.set_series(&history, "SPD", QString());
  const QList<QPolygonF> pieces = plot.segments(QRectF(0, 0, 600, 100));
  QCOMPARE(pieces.size(), 2);
  QCOMPARE(pieces.at(0).size(), 2);
  QCOMPARE(pieces.at(1).size(), 1);
}

void TestLivePlot::plot_draws_the_line() {
  LiveHistory history;
  // 61 samples, one a second from 60 s ago to now, each higher than the last, so the line crosses
  // the whole area from edge to edge.
  for (int s = 0; s <= 60; ++s) history.add("SPD", T0 - 60'000 + s * 1000, s, true);
  LivePlot plot;
  plot.resize(640, 320);
  plot.set_clock([] { return T0; });
  plot.set_series(&history, "SPD", "km/h");
  // grab() renders the widget without showing it. Image pixels are then looked up with widget
  // coordinates, which agree as long as the device pixel ratio is 1.
  const QImage image = plot.grab().toImage();
  const QRectF area = plot.plot_area();
  // The line rises from bottom left to top right: teal pixels near both ends
  // of the diagonal, none in the opposite corner.
  auto teal_near = [&](QPointF at) {
    // Searches a square of 9 by 9 pixels, since rounding and antialiasing can move or fade the
    // colour at the exact point.
    for (int dx = -4; dx <= 4; ++dx)
      for (int dy = -4; dy <= 4; ++dy) {
        // White and grey can't pass: their three channels are equal, and no value is both above 90
        // and below 80.
        const QColor c = image.pixelColor(int(at.x()) + dx, int(at.y()) + dy);
        if (c.green() > 90 && c.blue() > 90 && c.red() < 80) return true;
      }
    return false;
  };
  // Asked for with the plot's own area, so the first and last points are where the painted line
  // should begin and end.
  const QList<QPolygonF> pieces = plot.segments(area);
  QVERIFY(teal_near(pieces.first().first()));
  QVERIFY(teal_near(pieces.first().last()));
  QVERIFY(!teal_near(QPointF(area.right() - 10, area.bottom() - 10)));
}

// Follows a plot from the touch that opens it through a new reply to its closing. Two replies come
// before the touch, which shows that the history is gathered whether or not a plot is open.
void TestLivePlot::touch_on_a_tile_opens_its_plot() {
  live->on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 800.00, "SPD": 10.00, "ENGLD": "--"}})"));
  now_ms += 1000;
  live->on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 900.00, "SPD": 12.00, "ENGLD": 3.00}})"));
  // Index 1 is SPD in SENSORS. The value label's parent is the tile that takes the touch.
  QWidget* speed_tile = live->param_labels.at(1).value_label->parentWidget();
  QTest::mouseClick(speed_tile, Qt::LeftButton);
  // A QPointer turns null when its object is destroyed, which is how the last check of this test
  // sees the view go.
  QPointer<LivePlotView> view = live->trends->plot_view;
  QVERIFY(view);
  QCOMPARE(view->parentWidget(), &page);
  QVERIFY(view->isVisible());
  QCOMPARE(view->title_label->text(), QStringLiteral("Speed [km/h]: last 60 s"));
  // The plot has a clock of its own. It gets the test's time too, so that the samples at T0 and T0
  // + 1 s fall within its last minute.
  view->plot->set_clock([this] { return now_ms; });
  QCOMPARE(view->plot->segments(QRectF(0, 0, 600, 100)).first().size(), 2);

  // With the view open, one reply has to reach both the label and the history: 14.50 is shown as
  // 14.5 with the unit, and the piece grows from two points to three.
  now_ms += 1000;
  live->on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 950.00, "SPD": 14.50, "ENGLD": 3.00}})"));
  QCOMPARE(view->latest_label->text(), QStringLiteral("14.5 km/h"));
  QCOMPARE(view->plot->segments(QRectF(0, 0, 600, 100)).first().size(), 3);

  QTest::mouseClick(view->close_button, Qt::LeftButton);
  // Closing only schedules the deletion; this carries it out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!view);
}

// Press and release are 70 pixels apart, as when a finger scrolls the page. The test sends no move
// in between, so the two positions alone must tell a drag from a touch.
void TestLivePlot::a_drag_over_a_tile_opens_nothing() {
  QWidget* tile = live->param_labels.at(0).value_label->parentWidget();
  QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(20, 90));
  QVERIFY(!live->trends->plot_view);
}

// Sends three replies while recording and gets two rows. The file is read before the stop, so each
// row has to be in the file as soon as its reply has been handled, not first when the recording is
// closed.
void TestLivePlot::record_writes_a_row_per_reply() {
  QTest::mouseClick(live->trends->record_button, Qt::LeftButton);
  QVERIFY2(live->trends->recorder.recording(), qPrintable(live->trends->recorder.error()));
  const QString path = live->trends->recorder.path();
  QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).filePath("recordings"));
  // The quotes in the format keep the fixed parts literal; without them the s in ".csv" would be
  // replaced by the seconds.
  QCOMPARE(QFileInfo(path).fileName(), QDateTime::fromMSecsSinceEpoch(T0).toString("'live_'yyyyMMdd_HHmmss'.csv'"));
  QCOMPARE(live->trends->record_button->text(), QStringLiteral("Stop recording"));

  // Three ways for a value to be missing: "--" leaves the SPD field empty, the error reply writes
  // no row at all, and the third reply lacks ENGLD, so its row ends with a comma and an empty
  // field.
  live->on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 812.50, "SPD": "--", "ENGLD": 3.00}})"));
  live->on_mqtt_response(packet(R"({"TYP":1,"CMD":2,"ERROR":1,"DATA":{"msg":"NORES"}})"));
  now_ms += 250;
  live->on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 800.00, "SPD": 0.00}})"));
  const QString t0 = QDateTime::fromMSecsSinceEpoch(T0).toString("yyyy-MM-ddTHH:mm:ss.zzz");
  const QString t1 = QDateTime::fromMSecsSinceEpoch(T0 + 250).toString("yyyy-MM-ddTHH:mm:ss.zzz");
  // A sensor without a unit is headed by its short key alone.
  QCOMPARE(lines_of(path),
           (QStringList{"time,ENGRPM [rpm],SPD [km/h],ENGLD", t0 + ",812.5,,3.0", t1 + ",800.0,0.0,"}));

  // The same button stops the recording. The status counts value rows: two, without the header or
  // the error reply.
  QTest::mouseClick(live->trends->record_button, Qt::LeftButton);
  QVERIFY(!live->trends->recorder.recording());
  QCOMPARE(live->trends->record_button->text(), QStringLiteral("Record"));
  QCOMPARE(live->trends->record_status->text(), QStringLiteral("Saved 2 rows to ") + path);
  live->on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 1.00}})"));
  QCOMPARE(lines_of(path).size(), 3);  // nothing after the stop
}

// The numbers behind the limit: the header takes 35 bytes with its newline, and each row 38 (a
// time of 23 characters, ",812.5,1.0,3.0" and the newline). Header and one row make 73; a second
// row would make 111, above 100. The size is thus checked before a row is written, so the file
// stays within the limit and doesn't end in half a row.
void TestLivePlot::recording_stops_at_the_size_limit() {
  live->trends->recorder.limit_bytes = 100;
  live->trends->toggle_recording();
  QVERIFY(live->trends->recorder.recording());
  // Taken while recording, so the file can still be examined after the recording has ended by
  // itself.
  const QString path = live->trends->recorder.path();
  for (int i = 0; i < 5; ++i)
    live->on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 812.50, "SPD": 1.00, "ENGLD": 3.00}})"));
  QVERIFY(!live->trends->recorder.recording());
  QVERIFY(QFileInfo(path).size() <= 100);
  QCOMPARE(lines_of(path).size(), 2);  // the header and one whole row
  QVERIFY(lines_of(path).last().endsWith(",812.5,1.0,3.0"));
  QCOMPARE(live->trends->record_button->text(), QStringLiteral("Record"));
  QVERIFY(live->trends->record_status->text().startsWith(QStringLiteral("Recording stopped: the file reached its")));
}

// The clock stands still, so both starts fall in the same second and would ask for the same file
// name.
void TestLivePlot::recording_never_overwrites_and_ends_with_a_rebuild() {
  // Earlier slots have left files in the shared folder, so just the increase is checked.
  const int before = QDir(LiveTrends::recordings_dir()).entryList(QDir::Files).size();
  live->trends->toggle_recording();
  const QString first = live->trends->recorder.path();
  live->trends->toggle_recording();
  live->trends->toggle_recording();  // the same second
  const QString second = live->trends->recorder.path();
  QVERIFY(first != second);
  // Started within the same second: the name gets a number.
  QVERIFY(QFileInfo(second).fileName().startsWith(QFileInfo(first).completeBaseName().left(20)));
  QCOMPARE(QDir(LiveTrends::recordings_dir()).entryList(QDir::Files).size(), before + 2);
  QCOMPARE(lines_of(first).size(), 1);

  // The header fixes the columns for the whole file. Rows written after a reload might not match
  // it, so reloading the sensors stops the recording and resets the button.
  live->load_live_sensors();  // the columns may change: the recording ends
  QVERIFY(!live->trends->recorder.recording());
  QCOMPARE(live->trends->record_button->text(), QStringLiteral("Record"));
}

// A comma, a quote or a newline makes a field quoted, and quotes inside are doubled: say "hi"
// becomes "say ""hi""". Spaces and brackets alone don't, so a heading such as ENGRPM [rpm] stays
// as it is.
void TestLivePlot::csv_fields_are_quoted_when_needed() {
  QCOMPARE(csv_field("ENGRPM [rpm]"), QStringLiteral("ENGRPM [rpm]"));
  QCOMPARE(csv_field("a,b"), QStringLiteral("\"a,b\""));
  QCOMPARE(csv_field("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\""));
  QCOMPARE(csv_field("two\nlines"), QStringLiteral("\"two\nlines\""));
}

// A recording needs values: with no ECU, or an ECU that gave no answer, the
// Record button says why and writes no file.
void TestLivePlot::no_recording_without_values_data() {
  // An empty reply means that no packet is sent in that row. The status is compared by its
  // beginning, since the path follows "Recording to ".
  QTest::addColumn<int>("fi");
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QString>("status");
  QTest::newRow("no ECU") << 1 << QString() << "Not recording: No ECU connected";
  QTest::newRow("ECU gave no answer") << 0 << R"({"TYP":1,"CMD":2,"ERROR":1,"DATA":{"msg":"NORES"}})"
                                      << "Not recording: No response from ECU";
  // The same kind of error packet as in the row above, with another msg: COMER is reported as no
  // ECU, NORES as an ECU that gave no response.
  QTest::newRow("no ECU detected yet") << 0 << R"({"TYP":1,"CMD":2,"ERROR":1,"DATA":{"msg":"COMER"}})"
                                       << "Not recording: No ECU connected";
  // The control row: one value out of three sensors is enough to allow a recording.
  QTest::newRow("values") << 0 << R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 812.50}})"
                          << "Recording to ";
}

void TestLivePlot::no_recording_without_values() {
  QFETCH(int, fi);
  QFETCH(QString, reply);
  QFETCH(QString, status);
  // Set before the sensors are loaded again, so that the page is rebuilt under the state being
  // tested.
  set_fi(fi);
  live->load_live_sensors();
  if (!reply.isEmpty()) live->on_mqtt_response(packet(reply.toUtf8().constData()));
  const int before = QDir(LiveTrends::recordings_dir()).entryList(QDir::Files).size();
  QTest::mouseClick(live->trends->record_button, Qt::LeftButton);
  // Put back before the first check: a failed check returns from the function, and the value 1
  // would then stay set for the slots that follow.
  set_fi(0);
  QVERIFY2(live->trends->record_status->text().startsWith(status),
           qPrintable(live->trends->record_status->text()));
  const bool started = status == QLatin1String("Recording to ");
  QCOMPARE(live->trends->recorder.recording(), started);
  QCOMPARE(QDir(LiveTrends::recordings_dir()).entryList(QDir::Files).size(), before + (started ? 1 : 0));
  QCOMPARE(live->trends->record_button->text(), started ? QStringLiteral("Stop recording") : QStringLiteral("Record"));
}

// Leaving the page (another page of the stack shown) ends the recording: a box
// over the page now shown and the status line say how many rows went where,
// and the line still says it when the page is opened again.
void TestLivePlot::leaving_the_page_ends_the_recording_and_says_where() {
  // A real stack is needed, because leaving the page means that the stack hides it. The stack owns
  // both pages once they are added.
  QStackedWidget stack;
  auto* live_page = new QWidget;
  auto* other_page = new QWidget;
  stack.addWidget(live_page);
  stack.addWidget(other_page);
  stack.resize(881, 600);
  stack.show();
  // Declared after the stack, so it is destroyed first, while the widget it was built on still
  // exists. It keeps its own clock, so the file name depends on the real time and the path is
  // taken from the recorder.
  DynamicLivePage page3(live_page, &publisher, dir.filePath("config.json"));
  page3.request_pause_ms = 0;
  page3.load_live_sensors();
  QTest::mouseClick(page3.trends->record_button, Qt::LeftButton);
  QVERIFY(page3.trends->recorder.recording());
  const QString path = page3.trends->recorder.path();
  page3.on_mqtt_response(packet(R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": 812.50}})"));

  // The recording has to end within this call: the next line checks it before any event has been
  // handled.
  stack.setCurrentWidget(other_page);
  QVERIFY(!page3.trends->recorder.recording());
  const QString said = QStringLiteral("Recording ended as the live page was left. Saved 1 rows to ") + path;
  QMessageBox* box = nullptr;
  // The box may come later than the end of the recording, so this waits with events running. It is
  // looked for under the whole stack, since the live page is hidden by now.
  QTRY_VERIFY((box = stack.findChild<QMessageBox*>()) != nullptr);
  QCOMPARE(box->windowTitle(), QStringLiteral("Recording Ended"));
  QCOMPARE(box->text(), said);
  box->button(QMessageBox::Ok)->click();
  QCOMPARE(lines_of(path).size(), 2);

  stack.setCurrentWidget(live_page);
  // Loading the sensors again, as on reopening the page, must not wipe the message.
  page3.load_live_sensors();
  QCOMPARE(page3.trends->record_status->text(), said);
  // Leaving without a recording says nothing.
  stack.setCurrentWidget(other_page);
  // Gives a second box the chance to appear before its absence is checked. The waiting check also
  // allows for the first box still being on its way out.
  QCoreApplication::processEvents();
  QTRY_VERIFY(stack.findChild<QMessageBox*>() == nullptr);
}

// A recordings folder that is a link (to a folder, or to nothing) could send
// the files anywhere the panel may write: refused with the reason, nothing
// made through it. A folder of its own is used.
void TestLivePlot::a_recordings_folder_that_is_a_link_is_refused_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("link to a folder") << "folder link";
  QTest::newRow("link to nothing") << "dangling link";
  QTest::newRow("a folder") << "folder";
}

// Uses the recorder alone, without a page. "elsewhere" stands for the place a link would lead to,
// so anything found there means the link was followed.
void TestLivePlot::a_recordings_folder_that_is_a_link_is_refused() {
  QFETCH(QString, kind);
  QTemporaryDir base;
  QTemporaryDir elsewhere;
  const QString recordings = base.filePath("recordings");
  if (kind == "folder link") QVERIFY(QFile::link(elsewhere.path(), recordings));
  // QFileInfo::exists() follows links and returns false for this one, so a test for existence
  // alone would take the folder for missing. That is why a link to nothing has a row of its own.
  if (kind == "dangling link") QVERIFY(QFile::link(elsewhere.filePath("gone"), recordings));
  if (kind == "folder") QVERIFY(QDir().mkdir(recordings));
  LiveRecorder recorder;
  // The columns are pairs of key and unit, from which the heading "ENGRPM [rpm]" is made.
  const bool started = recorder.start(recordings, {{"ENGRPM", "rpm"}}, QDateTime::fromMSecsSinceEpoch(T0));
  QCOMPARE(started, kind == "folder");
  QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
  // The target of the dangling link must not have been created either.
  QVERIFY(!QFileInfo::exists(elsewhere.filePath("gone")));
  if (started) {
    QCOMPARE(QFileInfo(recorder.path()).absolutePath(), recordings);
    // The header is written at the start, before any value has come.
    QCOMPARE(lines_of(recorder.path()), QStringList{"time,ENGRPM [rpm]"});
  } else {
    QCOMPARE(recorder.error(),
             QStringLiteral("The recordings folder is a link, not a folder: not recording (") + recordings + ")");
    QVERIFY(recorder.path().isEmpty());
  }
}

// The whole window with a plot open over the live page; PANEL_SCREENSHOT_DIR
// keeps the picture (docs/screens/20-live-plot.png is made so).
void TestLivePlot::screenshot_of_a_plot() {
  // Fills exactly one minute of history with a lively curve, opens its plot and grabs the window.
  // Without PANEL_SCREENSHOT_DIR it still checks that the plot opens and the window keeps its
  // size.
  panel_test::FormWindow form;
  MainForm& ui = form.ui;
  QWidget& window = form.window;
  form.show_page(ui.page_3);
  DynamicLivePage page3(ui.page_3, &publisher, dir.filePath("config.json"));
  page3.request_pause_ms = 0;
  page3.trends->clock = [this] { return QDateTime::fromMSecsSinceEpoch(now_ms); };
  page3.load_live_sensors();
  for (int i = 0; i <= 120; ++i) {
    // The squared sine swings between 0 and 1, so the base curve runs from 800 to 3000 rpm. The
    // last term adds a small sawtooth of 0 to 90, so the line isn't perfectly smooth.
    const double rpm = 800 + 2200 * std::sin(i / 12.0) * std::sin(i / 12.0) + (i % 7) * 15;
    const std::string reply = R"({"TYP": 1, "CMD": 2, "DATA": {"ENGRPM": )" + std::to_string(rpm) +
                              R"(, "SPD": )" + std::to_string(i / 2) + R"(, "ENGLD": 30.00}})";
    page3.on_mqtt_response(packet(reply.c_str()));
    now_ms += 500;
  }
  // The loop moves the time once more after the last reply. Taking that back makes "now" the time
  // of the last sample, and the first of the 121 samples is then exactly 60 s old and still in the
  // window.
  now_ms -= 500;
  page3.trends->open_plot(QStringLiteral("ENGRPM"));
  QVERIFY(page3.trends->plot_view);
  // Same clock as the page, or the curve and the time axis would not match.
  page3.trends->plot_view->plot->set_clock([this] { return now_ms; });
  page3.trends->plot_view->refresh(QStringLiteral("1520.0"));
  QCoreApplication::processEvents();
  const QImage shot = window.grab().toImage();
  QCOMPARE(shot.size(), QSize(1024, 600));
  const QByteArray folder = qgetenv("PANEL_SCREENSHOT_DIR");
  if (!folder.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(folder) + "/20-live-plot.png"));
}

// The tests use widgets, so they need the QApplication that QTEST_MAIN creates. The .moc file is
// included below because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same file.
QTEST_MAIN(TestLivePlot)
#include "test_live_plot.moc"
