// The home page: tiles per shown sensor entry, switches that show what the
// panel last sent for their outputs, and the relay packet that a touch sends.
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "page_test_support.h"
#include "panel/pages/dynamicsensorloader.h"
#include "panel/pages/relay_outputs.h"
#include "panel/widgets/togglebutton.h"

namespace {

const std::string STOP = R"({"TYP": 1, "CMD": 3})";

// The sensors text goes in raw and unquoted, so a test can pass a list, an object or anything
// else. The engine argument changes Engine_type alone while the list stays under "Maruti": with
// "Jeep" the file names an engine type that has no object of its own.
QByteArray config_with(const QByteArray& sensors, const QByteArray& engine = "Maruti") {
  return R"({"can_port": {"BR": 500000, "Engine_type": ")" + engine + R"("}, "Maruti": {"sensors": )" +
         sensors + "}}";
}

// One grid tile as it was when read. The toggle still belongs to the page, so a Tile must be read
// again after load_sensors() rebuilds the grid.
struct Tile {
  int row;
  int column;
  QString text;
  ToggleButton* toggle;
};

// Tiles come in the order the grid holds its items, not by output number. Each grid item must be a
// widget with a label inside, because the label's text is read straight away.
QList<Tile> tiles_of(QWidget& page) {
  QList<Tile> tiles;
  auto* grid = page.findChild<QGridLayout*>();
  // A page without a grid counts as a page with no tiles, so a caller can compare the size with 0
  // in either case.
  if (!grid) return tiles;
  for (int i = 0; i < grid->count(); ++i) {
    int row, column, rows, columns;
    grid->getItemPosition(i, &row, &column, &rows, &columns);
    QWidget* tile = grid->itemAt(i)->widget();
    tiles.append({row, column, tile->findChild<QLabel*>()->text(), tile->findChild<ToggleButton*>()});
  }
  return tiles;
}

// A touch on a switch of the shown page. The page scrolls with the finger,
// so its scroller holds a press back until the finger is lifted (a drag must
// not switch a relay): the touch reaches the switch just after the release.
bool touch_switch(ToggleButton* toggle, const RecordingPublisher& publisher) {
  // The fixture's page has no parent, so window() is the page itself. It has to be shown, since a
  // hidden window gets no layout that a click could be aimed at.
  toggle->window()->resize(873, 580);
  toggle->window()->show();
  if (!QTest::qWaitForWindowExposed(toggle->window())) return false;
  // A rebuilt page takes its place in the next layout pass.
  const auto under_finger = [toggle] {
    QWidget* window = toggle->window();
    // childAt() gives the topmost visible child at that point. It equals the switch only once the
    // layout has placed it there and nothing else covers it.
    return window->childAt(toggle->mapTo(window, toggle->rect().center())) == toggle;
  };
  if (!QTest::qWaitFor(under_finger, 5000)) return false;
  // The count is taken before the click because the packet comes later, from the event loop. After
  // a lone build it is 1 (the stop command), and the wait ends when a second message is there.
  const size_t sent = publisher.sent.size();
  QTest::mouseClick(toggle, Qt::LeftButton);
  return QTest::qWaitFor([&] { return publisher.sent.size() > sent; }, 5000);
}

// The outputs text is the inside of the DO object, such as "DO0": 1, "DO1": 0. Tests compare whole
// strings, so key order and spacing count as well as the values.
std::string relay_packet(const std::string& outputs) {
  return R"({"TYP": 2, "CMD": 1, "DATA": {"method": "status", "params": {"msgid": "do_val", "DO": {)" +
         outputs + "}}}}";
}

}  // namespace

// One object serves all the tests, so the page, the folder and the publisher live on from one to
// the next. Tiles of the previous test stay on the page until the next load_sensors() replaces
// them.
class TestHomePage : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void hidden_entries_keep_their_output_numbers();
  void touch_sends_every_output_with_hidden_ones_off();
  void entries_with_one_name_drive_their_own_outputs();
  void switches_follow_every_packet_the_panel_sends();
  void unknown_names_are_shown_as_written();
  void states_survive_a_rebuild();
  void hiding_a_sensor_turns_its_output_off();
  void entries_past_the_twelve_relays_are_cut();
  void unusable_config_gives_an_empty_page_data();
  void unusable_config_gives_an_empty_page();

 private:
  QTemporaryDir dir;
  QString config_path;
  QWidget page;
  RecordingPublisher publisher;
};

// Qt Test calls this before every test function, and again before every data row of a data-driven
// one.
void TestHomePage::init() {
  QVERIFY(dir.isValid());
  config_path = dir.filePath(QStringLiteral("config.json"));
  // The "missing file" row writes nothing, so a file left by the row or test before it would spoil
  // that case.
  QFile::remove(config_path);
  // The record of sent states lives outside the loader and outlasts it. Without this, a relay
  // switched on in one test would show as on in the next.
  forget_relay_outputs();
  publisher.sent.clear();
}

void TestHomePage::hidden_entries_keep_their_output_numbers() {
  QVERIFY(write_text_file(config_path, config_with(R"([
    {"name": "Engine Load", "show": 1}, {"name": "MassAir FlowRate", "show": 1},
    {"name": "Speed", "show": 0}, {"name": "Catalyst TempB1S1", "show": 1},
    {"name": "Coolant Temp", "show": 0}, {"name": "FuelLevel", "show": 1}])")));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();

  // The whole list is compared, not just its last entry: a build sends the stop command once and
  // nothing else.
  QCOMPARE(publisher.texts(), std::vector<std::string>{STOP});
  QCOMPARE(publisher.sent.at(0).first, std::string("dt/ui_to_app/cmd"));
  const QList<Tile> tiles = tiles_of(page);
  QCOMPARE(tiles.size(), 4);
  // The number is the entry's place in the file counted from 1, hidden ones included: FuelLevel is
  // sixth, so DO6, though its tile is the fourth. Each letter that follows a letter is lowered and
  // the others are raised, which turns TempB1S1 into Tempb1S1.
  const QStringList expected = {"Engine Load\n(DO1)", "Massair Flowrate\n(DO2)",
                                "Catalyst Tempb1S1\n(DO4)", "Fuellevel\n(DO6)"};
  for (int i = 0; i < tiles.size(); ++i) {
    QCOMPARE(tiles[i].row, 0);
    QCOMPARE(tiles[i].column, i);
    QCOMPARE(tiles[i].text, expected[i]);
    QVERIFY(!tiles[i].toggle->_checked);  // the relays start off, and so do the switches
    QCOMPARE(tiles[i].toggle->size(), QSize(50, 25));
  }
}

void TestHomePage::touch_sends_every_output_with_hidden_ones_off() {
  QVERIFY(write_text_file(config_path, config_with(R"([
    {"name": "Engine Load", "show": 1}, {"name": "Coolant Temp", "show": 1},
    {"name": "Speed", "show": 0}, {"name": "Intake Temp", "show": 1},
    {"name": "Fuel Pressure", "show": 0}, {"name": "FuelLevel", "show": 1}])")));
  // Sent earlier: outputs 0, 2 and 5 on (2 belongs to a hidden entry now).
  relay_packet_text({{0, 1}, {1, 0}, {2, 1}, {5, 1}});
  // The states must be recorded before the build, since load_sensors() sets the switches from the
  // record.
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  const QList<Tile> tiles = tiles_of(page);
  // Tile indexes skip the hidden entries: tiles 0, 1, 2 and 3 stand for outputs 0, 1, 3 and 5. The
  // label counts from 1 and the packet keys from 0, so DO2 here is "DO1" in the packet.
  QCOMPARE(tiles[1].text, QStringLiteral("Coolant Temp\n(DO2)"));
  QVERIFY(tiles[0].toggle->_checked);
  QVERIFY(!tiles[1].toggle->_checked);
  QVERIFY(!tiles[2].toggle->_checked);
  QVERIFY(tiles[3].toggle->_checked);

  QVERIFY(touch_switch(tiles[1].toggle, publisher));

  QVERIFY(tiles[1].toggle->_checked);
  QCOMPARE(relay_output_state(1), 1);
  // Output 2 was recorded as on before the touch. Its entry is hidden, so the packet sends 0 for
  // it and the record takes over what was sent.
  QCOMPARE(relay_output_state(2), 0);
  QCOMPARE(publisher.texts().back(),
           relay_packet(R"("DO0": 1, "DO1": 1, "DO2": 0, "DO3": 0, "DO4": 0, "DO5": 1)"));
  QCOMPARE(publisher.sent.back().first, std::string("dt/ui_to_app/cmd"));
}

// States are kept by position, not by name. If the name were the key, the two Speed entries would
// switch together, both in the packet and after a rebuild.
void TestHomePage::entries_with_one_name_drive_their_own_outputs() {
  QVERIFY(write_text_file(config_path, config_with(R"([
    {"name": "Speed", "show": 1}, {"name": "Speed", "show": 1}])")));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  const QList<Tile> tiles = tiles_of(page);
  QCOMPARE(tiles.size(), 2);

  QVERIFY(touch_switch(tiles[0].toggle, publisher));

  QCOMPARE(publisher.texts().back(), relay_packet(R"("DO0": 1, "DO1": 0)"));
  QVERIFY(tiles[0].toggle->_checked);
  QVERIFY(!tiles[1].toggle->_checked);
  loader.load_sensors();
  const QList<Tile> rebuilt = tiles_of(page);
  QVERIFY(rebuilt[0].toggle->_checked);
  QVERIFY(!rebuilt[1].toggle->_checked);
}

// The settings save's packet (outputs 0 to 7 on) goes through the same
// record: the next build shows those switches on, the others off.
void TestHomePage::switches_follow_every_packet_the_panel_sends() {
  QByteArray sensors = "[";
  for (int i = 0; i < 10; ++i)
    sensors += (i ? ", " : "") + QByteArray(R"({"name": "Out )") + QByteArray::number(i) +
               R"(", "show": 1})";
  QVERIFY(write_text_file(config_path, config_with(sensors + "]")));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  for (const Tile& tile : tiles_of(page)) QVERIFY(!tile.toggle->_checked);

  // Making the text is enough to record the states. Nothing is published here, and the result is
  // not needed.
  relay_packet_text({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}});
  loader.load_sensors();
  const QList<Tile> tiles = tiles_of(page);
  QCOMPARE(tiles.size(), 10);
  // Outputs 8 and 9 were not in that packet and have no recorded state, so their switches show
  // off.
  for (int i = 0; i < tiles.size(); ++i) QCOMPARE(tiles[i].toggle->_checked, i < 8);

  // The next touch changes its own output only.
  publisher.sent.clear();
  QVERIFY(touch_switch(tiles[8].toggle, publisher));
  QCOMPARE(publisher.texts().back(),
           relay_packet(R"("DO0": 1, "DO1": 1, "DO2": 1, "DO3": 1, "DO4": 1, "DO5": 1, )"
                        R"("DO6": 1, "DO7": 1, "DO8": 1, "DO9": 0)"));
}

void TestHomePage::unknown_names_are_shown_as_written() {
  QVERIFY(write_text_file(config_path, config_with(R"([
    {"name": "horn_RELAY lamp", "show": 1}, {"name": "Engine Load"}])")));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  const QList<Tile> tiles = tiles_of(page);
  QCOMPARE(tiles.size(), 1);  // an entry without show is hidden
  QCOMPARE(tiles[0].text, QStringLiteral("horn_RELAY lamp\n(DO1)"));
  QVERIFY(touch_switch(tiles[0].toggle, publisher));
  // The entry without show has no tile but still holds output 1, so the packet lists it as off.
  QCOMPARE(publisher.texts().back(), relay_packet(R"("DO0": 1, "DO1": 0)"));
}

void TestHomePage::states_survive_a_rebuild() {
  QVERIFY(write_text_file(config_path, config_with(R"([{"name": "Engine Rpm", "show": 1}])")));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  QVERIFY(touch_switch(tiles_of(page)[0].toggle, publisher));
  QCOMPARE(relay_output_state(0), 1);

  // The second loader takes over the same page while the first still exists. It can know of the
  // touch only through the shared record, as the config file holds no states.
  DynamicSensorLoader other(&page, config_path, &publisher);
  other.load_sensors();
  const QList<Tile> rebuilt = tiles_of(page);
  QCOMPARE(rebuilt.size(), 1);
  QVERIFY(rebuilt[0].toggle->_checked);
  QCOMPARE(page.findChildren<ToggleButton*>().size(), 1);  // old tiles are gone
}

void TestHomePage::hiding_a_sensor_turns_its_output_off() {
  QVERIFY(write_text_file(config_path, config_with(R"([
    {"name": "Engine Load", "show": 1}, {"name": "Speed", "show": 1}])")));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  QVERIFY(touch_switch(tiles_of(page)[1].toggle, publisher));
  QCOMPARE(publisher.texts().back(), relay_packet(R"("DO0": 0, "DO1": 1)"));
  QVERIFY(write_text_file(config_path, config_with(R"([
    {"name": "Engine Load", "show": 1}, {"name": "Speed", "show": 0}])")));
  // The list is not cleared, so the build is measured by how much it grows: one message more.
  const size_t sent = publisher.sent.size();
  loader.load_sensors();
  const QList<Tile> tiles = tiles_of(page);
  QCOMPARE(tiles.size(), 1);
  QCOMPARE(publisher.sent.size(), sent + 1);  // the stop command; a build sends no relay packet
  // Hiding the entry does not switch the relay by itself. The record stays at 1 until the next
  // packet goes out, here through a touch on the other switch.
  QCOMPARE(relay_output_state(1), 1);

  QVERIFY(touch_switch(tiles[0].toggle, publisher));
  QCOMPARE(publisher.texts().back(), relay_packet(R"("DO0": 1, "DO1": 0)"));
  QCOMPARE(relay_output_state(1), 0);
}

// Each entry owns the relay output of its position: entries past the twelve
// relays own none and are cut when the file is read.
void TestHomePage::entries_past_the_twelve_relays_are_cut() {
  QByteArray sensors = "[";
  for (int i = 0; i < 14; ++i)
    sensors += (i ? ", " : "") + QByteArray(R"({"name": "Out )") + QByteArray::number(i) +
               R"(", "show": 1})";
  sensors += "]";
  QVERIFY(write_text_file(config_path, config_with(sensors)));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  const QList<Tile> tiles = tiles_of(page);
  QCOMPARE(tiles.size(), 12);
  // Tiles fill rows of four: index 11 gives row 11 / 4 = 2 and column 11 % 4 = 3.
  QCOMPARE(tiles[11].row, 2);
  QCOMPARE(tiles[11].column, 3);
  QCOMPARE(tiles[11].text, QStringLiteral("Out 11\n(DO12)"));

  QVERIFY(touch_switch(tiles[11].toggle, publisher));
  std::string outputs;
  // The expected packet ends at DO11. Entries 12 and 13 were cut, so they must not appear even as
  // off.
  for (int i = 0; i < 12; ++i)
    outputs += (i ? ", " : "") + ("\"DO" + std::to_string(i) + "\": ") + (i == 11 ? "1" : "0");
  QCOMPARE(publisher.texts().back(), relay_packet(outputs));
}

void TestHomePage::unusable_config_gives_an_empty_page_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("write");
  QTest::addColumn<QByteArray>("outputs");  // of the relay packet: hidden entries send off
  QTest::newRow("missing file") << QByteArray() << false << QByteArray();
  QTest::newRow("not JSON") << QByteArray("{\"can_port\": ") << true << QByteArray();
  QTest::newRow("no engine type") << QByteArray(R"({"can_port": {}, "Maruti": {"sensors": [{"name": "Speed", "show": 1}]}})") << true << QByteArray();
  QTest::newRow("no engine-type object") << config_with("[]", "Jeep") << true << QByteArray();
  QTest::newRow("sensors not a list") << config_with("{\"name\": \"Speed\"}") << true << QByteArray();
  // Entries that are not objects get no tile but still take up positions: two numbers in the list
  // give DO0 and DO1, both sent as off.
  QTest::newRow("entry not an object") << config_with("[1, 2]") << true
                                        << QByteArray(R"("DO0": 0, "DO1": 0)");
  QTest::newRow("engine type not a text") << QByteArray(R"({"can_port": {"Engine_type": 3}})") << true << QByteArray();
  QTest::newRow("array at the top") << QByteArray("[]") << true << QByteArray();
}

void TestHomePage::unusable_config_gives_an_empty_page() {
  QFETCH(QByteArray, text);
  QFETCH(bool, write);
  QFETCH(QByteArray, outputs);
  if (write) QVERIFY(write_text_file(config_path, text));
  // Tiles of an earlier build must not survive a broken file.
  QVERIFY(write_text_file(dir.filePath("good.json"),
                          config_with(R"([{"name": "Speed", "show": 1}])")));
  DynamicSensorLoader good(&page, dir.filePath("good.json"), &publisher);
  good.load_sensors();
  QCOMPARE(tiles_of(page).size(), 1);

  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  // The stop command goes out even when the file gives no sensors.
  QCOMPARE(publisher.texts().back(), STOP);
  QCOMPARE(tiles_of(page).size(), 0);
  // No switch is left to touch, so the packet is asked for directly. It shows how many entries
  // were kept: none gives an empty DO object.
  loader.publish_states();
  QCOMPARE(publisher.texts().back(), relay_packet(outputs.toStdString()));
}

// QTEST_MAIN creates the application object before the test object, which the QWidget member
// needs. The .moc include has to follow because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
