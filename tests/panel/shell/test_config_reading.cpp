// config.json as every page reads it: valid JSON of the wrong shape reaches
// no page (each bad member takes the factory copy's value, lists are cut to
// their known counts), and a FIFO, a link or a file far too large is
// refused at once with its reason.
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "panel/base/json_file.h"
#include "panel_test_support.h"

namespace {

// Its values differ from those in the bad rows, so a result shows where it came from: 250000 or
// "ENGLD" can only be the factory's. It has no "Jeep" section, which leaves rows using that engine
// type without a factory value to fall back on.
const char FACTORY[] = R"({
  "can_port": {"padding": 0, "BR": 250000, "Can_Type": "CAN", "Engine_type": "Maruti"},
  "live_page": {"sensors": [{"name": "ENGLD", "fname": "Engine Load", "unit": "%", "show": 1}]},
  "show_dtc": {"STRDTC": 1, "PNDDTC": 0, "PRMDTC": 1},
  "Maruti": {"sensors": [{"name": "Engine Rpm", "show": 1}]}
})";

// Builds a JSON array of identical, well-formed entries, so that the count is the only thing wrong
// with it. A count of 2 gives two objects with one comma between them, and 0 gives "[]".
std::string entries(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + R"({"name":"S","show":1})";
  return "[" + list + "]";
}

}  // namespace

class TestConfigReading : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void bad_member_takes_the_factory_value_data();
  void bad_member_takes_the_factory_value();
  void sound_file_is_read_as_written();
  void refused_file_says_why_data();
  void refused_file_says_why();

 private:
  QTemporaryDir dir;
  std::string config;
};

// Runs before every data row, while the folder is shared by the whole class, so leftovers must go
// first. unlink removes a link itself and not the factory copy it points to, and it clears a FIFO
// that would otherwise block the next write. It fails harmlessly when there is nothing to remove.
void TestConfigReading::init() {
  QVERIFY(dir.isValid());
  config = dir.filePath("config.json").toStdString();
  unlink(config.c_str());
  unlink((config + ".broken").c_str());
  QVERIFY(QDir(dir.path()).mkpath("default_config"));
  std::ofstream(dir.filePath("default_config/default_config.json").toStdString()) << FACTORY;
}

// Each row damages one thing and names the member to look at, the JSON text it must have
// afterwards and the log line that explains it.
void TestConfigReading::bad_member_takes_the_factory_value_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QByteArray>("pointer");  // JSON pointer of the member checked
  QTest::addColumn<QByteArray>("expected");  // its JSON text after the read
  QTest::addColumn<QByteArray>("line");      // the log line that says so
  QTest::newRow("top-level array") << QByteArray("[1, 2]") << QByteArray("/can_port/BR")
                                   << QByteArray("250000")
                                   << QByteArray("the file is not an object: factory value used");
  QTest::newRow("bit rate as text")
      << QByteArray(R"({"can_port": {"BR": "fast"}})") << QByteArray("/can_port/BR")
      << QByteArray("250000")
      << QByteArray("can_port.BR is not a bit rate of 1 to 1000000: factory value used");
  // Without its sign the number would be within 1 to 1000000, so this row fails on the sign alone.
  QTest::newRow("negative bit rate")
      << QByteArray(R"({"can_port": {"BR": -500000}})") << QByteArray("/can_port/BR")
      << QByteArray("250000")
      << QByteArray("can_port.BR is not a bit rate of 1 to 1000000: factory value used");
  QTest::newRow("sensors as an object")
      << QByteArray(R"({"live_page": {"sensors": {"name": "ENGRPM"}}})")
      << QByteArray("/live_page/sensors/0/name") << QByteArray("\"ENGLD\"")
      << QByteArray("live_page.sensors is not an array: factory value used");
  QTest::newRow("show as text")
      << QByteArray(R"({"live_page": {"sensors": [{"name": "ENGLD", "show": "yes"}]}})")
      << QByteArray("/live_page/sensors/0/show") << QByteArray("1")
      << QByteArray("live_page.sensors[0].show is not 0 or 1: factory value used");
  // Index 55 is the last entry left after the cut to 56, and its name "S" shows that the file's
  // own entries are kept, not swapped for the factory's list.
  QTest::newRow("100 live sensors")
      << QByteArray(("{\"live_page\": {\"sensors\": " + entries(100) + "}}").c_str())
      << QByteArray("/live_page/sensors/55/name") << QByteArray("\"S\"")
      << QByteArray("live_page.sensors holds more entries than there can be: cut to 56");
  // The same check at the smaller limit: of 20 entries 12 stay, so index 11 is the last one.
  QTest::newRow("home sensors past the twelve relays")
      << QByteArray(("{\"can_port\": {\"Engine_type\": \"Jeep\"}, \"Jeep\": {\"sensors\": " +
                     entries(20) + "}}")
                        .c_str())
      << QByteArray("/Jeep/sensors/11/show") << QByteArray("1")
      << QByteArray("Jeep.sensors holds more entries than there can be: cut to 12");
  // With neither a usable entry nor a factory one, the reader falls back to {"show":0}, and the
  // log says "built-in" instead of "factory".
  QTest::newRow("home entry not an object, no factory entry")
      << QByteArray(R"({"can_port": {"Engine_type": "Jeep"}, "Jeep": {"sensors": [1]}})")
      << QByteArray("/Jeep/sensors/0") << QByteArray(R"({"show":0})")
      << QByteArray("Jeep.sensors[0] is not an object: built-in value used");
}

void TestConfigReading::bad_member_takes_the_factory_value() {
  QFETCH(QByteArray, text);
  QFETCH(QByteArray, pointer);
  QFETCH(QByteArray, expected);
  QFETCH(QByteArray, line);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // read.
  std::ofstream(config) << text.constData();
  panel_test::StdoutCapture out;
  const auto document = read_json_file(config, "test");
  const std::string printed = out.text();
  QVERIFY(document.has_value());
  const nlohmann::json_pointer<std::string> at(pointer.toStdString());
  // Looked up first because at() throws on a missing member; this way the failure prints the whole
  // document instead.
  QVERIFY2(document->contains(at), document->dump().c_str());
  // Comparing dumped JSON checks the type along with the value: the number 250000 and the text
  // "250000" dump differently.
  QCOMPARE(QByteArray(document->at(at).dump().c_str()), expected);
  // Searched for rather than compared with the whole output, so other lines may stand around it;
  // the prefix and the newline still pin down the complete line.
  QVERIFY2(printed.find("[config.json] " + line.toStdString() + "\n") != std::string::npos,
           printed.c_str());
  // Only what was read is mended: the file is the agent's to write, and
  // what it held is kept beside it before a panel writer replaces it.
  std::ifstream in(config);
  QCOMPARE(QByteArray(std::string(std::istreambuf_iterator<char>(in), {}).c_str()), text);
  std::ifstream kept(config + ".broken");
  QCOMPARE(QByteArray(std::string(std::istreambuf_iterator<char>(kept), {}).c_str()), text);
}

// The counterpart to the rows above: a file with nothing to mend comes back equal to its parsed
// text, prints nothing and leaves no ".broken" copy.
void TestConfigReading::sound_file_is_read_as_written() {
  std::ofstream(config) << FACTORY;
  panel_test::StdoutCapture out;
  const auto document = read_json_file(config, "test");
  QVERIFY(document.has_value());
  QCOMPARE(*document, nlohmann::ordered_json::parse(FACTORY));
  QCOMPARE(out.text(), std::string());
  QVERIFY(!QFile::exists(QString::fromStdString(config + ".broken")));
}

void TestConfigReading::refused_file_says_why_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::newRow("FIFO") << "fifo" << "a FIFO, not a regular file";
  QTest::newRow("link") << "link" << "a symbolic link, not a regular file";
  // Each entry takes 21 bytes plus a comma, so 11,200 of them come to about 246,000 bytes, far
  // past the limit. The 100-entry row above, at about 2,200 bytes, stays below it and is cut
  // instead of refused.
  QTest::newRow("11,200 sensors") << "huge" << "larger than 65536 bytes";
}

void TestConfigReading::refused_file_says_why() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  const std::string factory = dir.filePath("default_config/default_config.json").toStdString();
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test;
  // the reader has to refuse it without waiting.
  if (kind == "fifo") QCOMPARE(mkfifo(config.c_str(), 0600), 0);
  // The target is the sound factory copy, so the refusal can only come from the link and not from
  // what it leads to.
  if (kind == "link") QCOMPARE(symlink(factory.c_str(), config.c_str()), 0);
  if (kind == "huge") std::ofstream(config) << "{\"live_page\": {\"sensors\": " << entries(11200) << "}}";
  panel_test::StdoutCapture out;
  QVERIFY(!read_json_file(config, "test").has_value());
  const std::string printed = out.text();
  // The whole output is compared, so a refusal prints exactly one line. It starts with the
  // caller's tag, the second argument of read_json_file, where the lines about mended members
  // start with "[config.json]".
  QCOMPARE(printed, "[test] Cannot open " + config + ": " + reason.toStdString() + "\n");
}

QTEST_MAIN(TestConfigReading)
#include "test_config_reading.moc"
