/*
 * Runs loadinfo on small files written to a temporary folder and reads the outcome from the labels
 * of a form. A file that is missing, malformed or refused must leave "NA" in the labels, while a
 * sound one fills them. Every case makes its own folder and its own form window, so no file or
 * label text carries over.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "panel/shell/vehicle_info.h"
#include "panel_form_fixture.h"
#include "panel_test_support.h"

class TestVehicleInfo : public QObject {
  Q_OBJECT

 private slots:
  void unreadable_file_keeps_values_data();
  void unreadable_file_keeps_values();
  void fills_from_the_file();
  void refused_file_keeps_values_data();
  void refused_file_keeps_values();
};

void TestVehicleInfo::unreadable_file_keeps_values_data() {
  QTest::addColumn<QByteArray>("content");  // empty: no file at all
  QTest::newRow("missing") << QByteArray();
  QTest::newRow("not JSON") << QByteArray("{\"ECU_INFO\": {");
  // This is valid JSON, so parsing alone does not reject it; the top level has to be an object.
  QTest::newRow("not an object") << QByteArray("[1, 2]");
}

void TestVehicleInfo::unreadable_file_keeps_values() {
  QFETCH(QByteArray, content);
  QTemporaryDir dir;
  const std::string path = dir.filePath("ecu_info.json").toStdString();
  // The stream is a temporary that closes at the end of the statement, so the content is on disk
  // before loadinfo opens the path.
  if (!content.isEmpty()) std::ofstream(path) << content.constData();
  panel_test::FormWindow form;
  MainForm& ui = form.ui;
  loadinfo(&ui, path);
  for (QLabel* value : {ui.label, ui.label_2, ui.label_3, ui.label_5, ui.label_7, ui.label_6})
    QCOMPARE(value->text(), QStringLiteral("NA"));
}

void TestVehicleInfo::fills_from_the_file() {
  QTemporaryDir dir;
  const std::string path = dir.filePath("ecu_info.json").toStdString();
  std::ofstream(path) << R"({"ECU_INFO": {"CVN": "1A2B", "VID": "MA1TA2", "CID": "CAL1",
                            "ECUNM": "ECM-Engine", "BR": 500000}})";
  panel_test::FormWindow form;
  MainForm& ui = form.ui;
  loadinfo(&ui, path);
  QCOMPARE(ui.label->text(), QStringLiteral("1A2B"));
  QCOMPARE(ui.label_2->text(), QStringLiteral("MA1TA2"));
  QCOMPARE(ui.label_3->text(), QStringLiteral("CAL1"));
  QCOMPARE(ui.label_5->text(), QStringLiteral("ECM-Engine"));
  // A key absent from a file that was read empties its label, unlike an unreadable file, which
  // leaves "NA".
  QCOMPARE(ui.label_7->text(), QString());  // PROTO absent
  // BR is a number in the JSON, not a string, and must appear as plain digits.
  QCOMPARE(ui.label_6->text(), QStringLiteral("500000"));
}

// A FIFO would freeze the screen on its open, a link would show another
// file, a 30 MB file would take a hundred MB and more parsed: each is
// refused at once with its reason, and the next sound file is read as ever.
void TestVehicleInfo::refused_file_keeps_values_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::newRow("FIFO") << "fifo" << "a FIFO, not a regular file";
  QTest::newRow("link") << "link" << "a symbolic link, not a regular file";
  // The file made for this row holds 30 << 20 = 31457280 letters, 480 times the limit of 65536
  // bytes.
  QTest::newRow("30 MB") << "huge" << "larger than 65536 bytes";
}

void TestVehicleInfo::refused_file_keeps_values() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  const std::string path = dir.filePath("ecu_info.json").toStdString();
  const std::string good = dir.filePath("good.json").toStdString();
  // Written for every kind, as it is both the link's target and the file loaded at the end. The
  // link is thus refused although what it points to is sound.
  std::ofstream(good) << R"({"ECU_INFO": {"VID": "MA1TA2"}})";
  if (kind == "fifo") QCOMPARE(mkfifo(path.c_str(), 0600), 0);
  if (kind == "link") QCOMPARE(symlink(good.c_str(), path.c_str()), 0);
  if (kind == "huge")
    std::ofstream(path) << R"({"ECU_INFO": {"VID": ")" << std::string(30u << 20, 'V') << "\"}}";
  panel_test::FormWindow form;
  MainForm& ui = form.ui;
  panel_test::StdoutCapture out;
  loadinfo(&ui, path);
  // text() also puts standard output back, so it has to come before the checks for their failure
  // messages to reach the real output.
  const std::string printed = out.text();
  QVERIFY2(printed.find("[loadinfo] Cannot open " + path + ": " + reason.toStdString() + "\n") !=
               std::string::npos,
           printed.c_str());
  QCOMPARE(ui.label_2->text(), QStringLiteral("NA"));
  // The same form is used again, to show that a refusal does not stop a later load from filling
  // it.
  loadinfo(&ui, good);
  QCOMPARE(ui.label_2->text(), QStringLiteral("MA1TA2"));
}

QTEST_MAIN(TestVehicleInfo)
#include "test_vehicle_info.moc"
