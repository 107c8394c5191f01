#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "panel/shell/vehicle_info.h"
#include "panel/widgets/ui_form.h"

class TestVehicleInfo : public QObject {
  Q_OBJECT

 private slots:
  void unreadable_file_keeps_values_data();
  void unreadable_file_keeps_values();
  void fills_from_the_file();
};

void TestVehicleInfo::unreadable_file_keeps_values_data() {
  QTest::addColumn<QByteArray>("content");  // empty: no file at all
  QTest::newRow("missing") << QByteArray();
  QTest::newRow("not JSON") << QByteArray("{\"ECU_INFO\": {");
  QTest::newRow("not an object") << QByteArray("[1, 2]");
}

void TestVehicleInfo::unreadable_file_keeps_values() {
  QFETCH(QByteArray, content);
  QTemporaryDir dir;
  const std::string path = dir.filePath("ecu_info.json").toStdString();
  if (!content.isEmpty()) std::ofstream(path) << content.constData();
  QWidget form;
  Ui_Form ui;
  ui.setupUi(&form);
  loadinfo(&ui, path);
  for (QLabel* value : {ui.label, ui.label_2, ui.label_3, ui.label_5, ui.label_7, ui.label_6})
    QCOMPARE(value->text(), QStringLiteral("NA"));
}

void TestVehicleInfo::fills_from_the_file() {
  QTemporaryDir dir;
  const std::string path = dir.filePath("ecu_info.json").toStdString();
  std::ofstream(path) << R"({"ECU_INFO": {"CVN": "1A2B", "VID": "MA1TA2", "CID": "CAL1",
                            "ECUNM": "ECM-Engine", "BR": 500000}})";
  QWidget form;
  Ui_Form ui;
  ui.setupUi(&form);
  loadinfo(&ui, path);
  QCOMPARE(ui.label->text(), QStringLiteral("1A2B"));
  QCOMPARE(ui.label_2->text(), QStringLiteral("MA1TA2"));
  QCOMPARE(ui.label_3->text(), QStringLiteral("CAL1"));
  QCOMPARE(ui.label_5->text(), QStringLiteral("ECM-Engine"));
  QCOMPARE(ui.label_7->text(), QString());  // PROTO absent
  QCOMPARE(ui.label_6->text(), QStringLiteral("500000"));
}

QTEST_MAIN(TestVehicleInfo)
#include "test_vehicle_info.moc"
