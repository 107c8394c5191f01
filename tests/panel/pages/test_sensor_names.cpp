// Sensors renamed on the home page (PID 0x33 is the barometric pressure,
// 0x49 to 0x4B accelerator pedal positions): their tiles carry the J1979
// names, and engine-type lists saved under the old names are renamed when
// the page loads them, and saved back.
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "page_test_support.h"
#include "panel/pages/dynamicsensorloader.h"
#include "panel/pages/relay_outputs.h"
#include "panel/pages/sensor_map.h"
#include "panel/pages/sensor_name_migration.h"

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike here; a comparison with non-empty text fails for both.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the first label inside each grid item, in the order the grid holds them. Every item has to
// be a widget containing a QLabel. A page with no grid yet gives an empty list.
QStringList tile_texts(QWidget& page) {
  QStringList texts;
  auto* grid = page.findChild<QGridLayout*>();
  if (!grid) return texts;
  for (int i = 0; i < grid->count(); ++i) texts.append(grid->itemAt(i)->widget()->findChild<QLabel*>()->text());
  return texts;
}

}  // namespace

class TestSensorNames : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and each data row. The directory, page and
  // publisher are shared, so the config file and the relay outputs are reset here: "Engine Load"
  // is DO2 in one test and DO1 in the next.
  void init() {
    QVERIFY(dir.isValid());
    config_path = dir.filePath(QStringLiteral("config.json"));
    QFile::remove(config_path);
    forget_relay_outputs();
  }
  // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once per
  // row.
  void catalogue_keys_carry_their_j1979_names_data();
  void catalogue_keys_carry_their_j1979_names();
  void saved_lists_are_renamed_on_load_and_saved_back();
  void lists_without_old_names_are_not_rewritten();

 private:
  QTemporaryDir dir;
  QString config_path;
  QWidget page;
  RecordingPublisher publisher;
};

void TestSensorNames::catalogue_keys_carry_their_j1979_names_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("name");
  // Both lookups take "name"; "shown" is the tile text expected for it.
  QTest::addColumn<QString>("shown");
  QTest::newRow("0x33") << "THRPSB" << "Barometric Pressure" << "Barometric Pressure";
  QTest::newRow("0x49") << "THRPSD" << "Accelerator Pedal Position D" << "Accelerator Pedal Position D";
  QTest::newRow("0x4A") << "THRPSE" << "Accelerator Pedal Position E" << "Accelerator Pedal Position E";
  QTest::newRow("0x4B") << "THRPSF" << "Accelerator Pedal Position F" << "Accelerator Pedal Position F";
  // A control row: the similar key THRPSB2 keeps its old name. It is also the only row where the
  // shown text differs, with each word reduced to one leading capital.
  QTest::newRow("0x47 unchanged") << "THRPSB2" << "AbsThrottle PosB" << "Absthrottle Posb";
}

void TestSensorNames::catalogue_keys_carry_their_j1979_names() {
  QFETCH(QString, key);
  QFETCH(QString, name);
  QFETCH(QString, shown);
  QCOMPARE(sensor_short_key(name), key);
  QCOMPARE(sensor_display_name(name), shown);
}

// Only the list chosen by Engine_type becomes tiles, yet the Jeep list is renamed too, even its
// entry with "show" 0. The "THRPSB" under live_page is a key, not an old name, and must stay.
void TestSensorNames::saved_lists_are_renamed_on_load_and_saved_back() {
  QVERIFY(write_text_file(config_path, R"({"can_port": {"Engine_type": "Maruti"},
    "live_page": {"sensors": [{"name": "THRPSB", "show": 1}]},
    "Maruti": {"sensors": [{"name": "Throttle PosB", "show": 1}, {"name": "Engine Load", "show": 1},
                           {"name": "AbsThrottle PosD", "show": 1, "unit": "%"}]},
    "Jeep": {"sensors": [{"name": "AbsThrottle PosE", "show": 0}, {"name": "AbsThrottle PosF", "show": 1}]}})"));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  QCOMPARE(tile_texts(page), (QStringList{"Barometric Pressure\n(DO1)", "Engine Load\n(DO2)",
                                          "Accelerator Pedal Position D\n(DO3)"}));
  const QByteArray saved = read_all(config_path);
  // Compared byte for byte, so this also fixes the four-space indent, the order of the keys
  // (Maruti stays before Jeep), the untouched "unit" and the absence of a final newline.
  const QByteArray expected = R"({
    "can_port": {
        "Engine_type": "Maruti"
    },
    "live_page": {
        "sensors": [
            {
                "name": "THRPSB",
                "show": 1
            }
        ]
    },
    "Maruti": {
        "sensors": [
            {
                "name": "Barometric Pressure",
                "show": 1
            },
            {
                "name": "Engine Load",
                "show": 1
            },
            {
                "name": "Accelerator Pedal Position D",
                "show": 1,
                "unit": "%"
            }
        ]
    },
    "Jeep": {
        "sensors": [
            {
                "name": "Accelerator Pedal Position E",
                "show": 0
            },
            {
                "name": "Accelerator Pedal Position F",
                "show": 1
            }
        ]
    }
})";
  QCOMPARE(saved, expected);
  // Saved once: a second load finds nothing to rename.
  QCOMPARE(migrate_sensor_names_file(config_path.toStdString()), 0);
}

void TestSensorNames::lists_without_old_names_are_not_rewritten() {
  // Kept on one line so that even a rewrite with equal content would change the layout and fail
  // the comparison.
  const QByteArray text = R"({"can_port": {"Engine_type": "Maruti"}, "Maruti": {"sensors": [{"name": "Engine Load", "show": 1}]}})";
  QVERIFY(write_text_file(config_path, text));
  DynamicSensorLoader loader(&page, config_path, &publisher);
  loader.load_sensors();
  QCOMPARE(read_all(config_path), text);
  QCOMPARE(tile_texts(page), QStringList{"Engine Load\n(DO1)"});
  QVERIFY(write_text_file(config_path, "{not json"));
  // Text that does not parse gives -1, distinct from 0 for nothing to rename, and the file keeps
  // its bytes.
  QCOMPARE(migrate_sensor_names_file(config_path.toStdString()), -1);
  QCOMPARE(read_all(config_path), QByteArray("{not json"));
}

// Creates the application object before the test object, whose QWidget member cannot be
// constructed without one.
QTEST_MAIN(TestSensorNames)
#include "test_sensor_names.moc"
