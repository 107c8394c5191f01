/*
 * Builds the form with Ui_Form::setupUi on a plain QWidget and checks the result against fixed
 * tables: object names and classes, page order, texts, sizes, table headers and the images in the
 * program's resources. Each slot ending in _data fills the rows that the slot of the same base
 * name fetches with QFETCH and runs once per row. Widgets are reached in two ways, by object name
 * from the form or through the members of the Ui_Form, so both the names and the members are
 * pinned. The form is never shown here.
 */
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/ui_form.h"

class TestUiForm : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init before and cleanup after every test function and every data row, so each
  // row starts from a newly built form.
  void init();
  void cleanup();
  void named_widgets_data();
  void named_widgets();
  void window();
  void page_order();
  void texts_data();
  void texts();
  void sidebar();
  void fixed_geometry_data();
  void fixed_geometry();
  void table_headers_data();
  void table_headers();
  void compiled_in_images();

 private:
  QWidget* form = nullptr;
  Ui_Form* ui = nullptr;
};

void TestUiForm::init() {
  form = new QWidget;
  ui = new Ui_Form;
  ui->setupUi(form);
}

void TestUiForm::cleanup() {
  // Two deletes are needed because the form is not the parent of the Ui_Form; the widgets found
  // under the form go with the form.
  delete ui;
  delete form;
}

void TestUiForm::named_widgets_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("class_name");
  const std::pair<const char*, const char*> widgets[] = {
      {"listWidget", "QListWidget"},     {"btnIndicater", "QPushButton"},
      {"btnSetting", "QPushButton"},     {"stackedWidget", "QStackedWidget"},
      {"frame_3", "QFrame"},             {"verticalLayoutWidget_2", "QWidget"},
      {"btnChkupdate", "QPushButton"},   {"frame", "QFrame"},
      {"lblUsername", "QLabel"},         {"ltdUsername", "QLineEdit"},
      {"lblPassword", "QLabel"},         {"ltdPassword", "QLineEdit"},
      {"btneye", "QPushButton"},         {"btnlogin", "QPushButton"},
      {"frame_2", "QFrame"},             {"label_25", "QLabel"},
      {"tblLive", "QTableWidget"},       {"wdgt_setting_holder", "QWidget"},
      {"scrollArea", "QScrollArea"},     {"scroll_settings_tables", "QWidget"},
      {"label_59", "QLabel"},            {"tblCan", "QTableWidget"},
      {"label_22", "QLabel"},            {"tblDtc", "QTableWidget"},
      {"label_41", "QLabel"},            {"tblHome", "QTableWidget"},
      {"btnSave", "QPushButton"},        {"btnReload", "QPushButton"},
  };
  // The widget's name is also the row's name, so a failure report says which widget it concerns.
  for (const auto& [name, class_name] : widgets)
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(class_name);
}

void TestUiForm::named_widgets() {
  QFETCH(QString, name);
  QFETCH(QString, class_name);
  const QList<QWidget*> found = form->findChildren<QWidget*>(name);
  // The search goes through all levels below the form, so a size of 1 catches a missing name as
  // well as one used twice. A failed QCOMPARE leaves the function, which keeps first() off an
  // empty list.
  QCOMPARE(found.size(), 1);
  // Subclasses pass too: a row asking for QFrame would accept a QLabel, since QLabel derives from
  // QFrame.
  QVERIFY(found.first()->inherits(class_name.toLatin1().constData()));
}

void TestUiForm::window() {
  QCOMPARE(form->size(), QSize(1024, 600));
  QCOMPARE(form->windowTitle(), QStringLiteral("Form"));
  // QFont::family() gives the family that was asked for, so this holds on a machine without that
  // font installed.
  QCOMPARE(form->font().family(), QStringLiteral("Ubuntu Mono"));
  QCOMPARE(ui->stackedWidget->font().pointSize(), 12);
  QCOMPARE(ui->stackedWidget->font().family(), QStringLiteral("Ubuntu Mono"));
}

void TestUiForm::page_order() {
  // The position in this list is the page's index in the stack, which does not follow the numbers
  // in the names: page_3 is at 1, page_2 at 2 and page_6 at 7.
  const QStringList names = {"stackedWidgetPage1", "page_3", "page_2", "page",
                             "page_4", "page_5", "page_7", "page_6"};
  // Comparing the count first keeps the loop from asking for a page that does not exist, for which
  // widget() returns null.
  QCOMPARE(ui->stackedWidget->count(), names.size());
  for (int index = 0; index < names.size(); ++index)
    QCOMPARE(ui->stackedWidget->widget(index)->objectName(), names.at(index));
  // Index 7 is the last of the eight pages; the next check ties it to the page_6 member, so moving
  // a page breaks one or the other.
  QCOMPARE(ui->stackedWidget->currentIndex(), 7);
  QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_6);
  QCOMPARE(ui->stackedWidget->indexOf(ui->page_2), 2);
  QVERIFY(!ui->page->isEnabled());
  QVERIFY(!ui->stackedWidgetPage1->isEnabled());
  // A widget also counts as disabled when one of its ancestors is. These six being enabled
  // therefore shows that the stack itself is enabled and that the two pages above are disabled on
  // their own.
  for (QWidget* usable : {ui->page_2, ui->page_3, ui->page_4, ui->page_5, ui->page_6, ui->page_7})
    QVERIFY(usable->isEnabled());
}

void TestUiForm::texts_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  // An empty text is an expectation like the others: the three buttons listed with one must carry
  // no caption, and the password field must start blank.
  const std::pair<const char*, const char*> texts[] = {
      {"label_4", "Information"},
      {"label_13", "Calibration Verification No"}, {"label", "NA"},
      {"label_10", "Vehicle ID No"},               {"label_2", "NA"},
      {"label_11", "Calibration ID"},              {"label_3", "NA"},
      {"label_12", "ECU Name"},                    {"label_5", "NA"},
      {"label_15", "Protocol"},                    {"label_7", "NA"},
      {"label_14", "Bit Rate"},                    {"label_6", "NA"},
      {"label_16", "Software Version"},            {"label_8", "NA"},
      {"btnChkupdate", "Check Update"},
      {"lblUsername", "Username"},                 {"lblPassword", "Password"},
      {"btnlogin", "Login"},                       {"ltdPassword", ""},
      {"btneye", ""},                              {"btnIndicater", ""},
      {"btnSetting", ""},
      {"label_25", "Live Page Settings"},          {"label_59", "CAN Port Settings"},
      {"label_22", "DTC Page Settings"},           {"label_41", "Home Page Setting"},
      {"btnSave", "Save"},                         {"btnReload", "Reload"},
  };
  for (const auto& [name, text] : texts)
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text);
}

void TestUiForm::texts() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QObject* widget = form->findChild<QObject*>(name);
  QVERIFY(widget != nullptr);
  // Labels, buttons and line edits all have a Qt property called text, so one check serves them
  // without a cast to each class.
  QCOMPARE(widget->property("text").toString(), text);
}

void TestUiForm::sidebar() {
  // The count guards the loop below, as item() returns null for a row past the end.
  QCOMPARE(ui->listWidget->count(), 4);
  QCOMPARE(ui->listWidget->iconSize(), QSize(50, 50));
  QVERIFY(!ui->listWidget->hasAutoScroll());
  for (int row = 0; row < 4; ++row) {
    QVERIFY(ui->listWidget->item(row)->text().isEmpty());
    QVERIFY(!ui->listWidget->item(row)->icon().isNull());
  }
  QVERIFY(!ui->btnIndicater->isEnabled());
  QCOMPARE(ui->btnIndicater->styleSheet(), NoECU);
  QCOMPARE(ui->btnSetting->iconSize(), QSize(96, 60));
  QCOMPARE(ui->btnSetting->minimumSize(), QSize(1, 30));
  QVERIFY(!ui->btnSetting->icon().isNull());
  QCOMPARE(ui->btneye->iconSize(), QSize(35, 35));
  QCOMPARE(ui->ltdPassword->echoMode(), QLineEdit::Password);
  QVERIFY(!ui->sidebar_enabled);
}

void TestUiForm::fixed_geometry_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  // Taller than 180 for a Login button a finger can hit, ending above the keyboard.
  QTest::newRow("login frame") << "frame" << QRect(290, 22, 328, 228);
  // The login frame ends at y 22 + 228 = 250 and this one starts at 260, which leaves 10 pixels
  // between them; it ends at 260 + 295 = 555. Changing one rectangle means checking the other.
  QTest::newRow("keyboard frame") << "frame_2" << QRect(110, 260, 640, 295);
  QTest::newRow("information column") << "verticalLayoutWidget_2" << QRect(140, 20, 601, 381);
}

void TestUiForm::fixed_geometry() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QCOMPARE(form->findChild<QWidget*>(name)->geometry(), geometry);
}

void TestUiForm::table_headers_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("headers");
  QTest::addColumn<int>("header_points");
  QTest::newRow("tblLive") << "tblLive"
                           << QStringList{"Sr. No", "Parameter Name", "Status", "Live Page"} << 9;
  // The first heading is empty, but its header item must still exist, because the test reads the
  // text and font from it.
  QTest::newRow("tblCan") << "tblCan" << QStringList{"", "Parameter", "Value"} << 11;
  QTest::newRow("tblDtc") << "tblDtc" << QStringList{"Sr. No", "DTC Name", "Show DTC"} << 11;
  QTest::newRow("tblHome") << "tblHome"
                           << QStringList{"Sr. No", "Sensor Names", "Digital OutPut",
                                          "Show On Home Page"}
                           << 11;
}

void TestUiForm::table_headers() {
  QFETCH(QString, name);
  QFETCH(QStringList, headers);
  QFETCH(int, header_points);
  auto* table = form->findChild<QTableWidget*>(name);
  QCOMPARE(table->columnCount(), headers.size());
  for (int column = 0; column < headers.size(); ++column) {
    QCOMPARE(table->horizontalHeaderItem(column)->text(), headers.at(column));
    // pointSize() is -1 for a font sized in pixels, so the headings must have their size set in
    // points.
    QCOMPARE(table->horizontalHeaderItem(column)->font().pointSize(), header_points);
    QVERIFY(table->horizontalHeaderItem(column)->font().bold());
  }
  QVERIFY(table->verticalHeader()->isHidden());
}

void TestUiForm::compiled_in_images() {
  // Paths starting with ":/" are looked up in the resources built into the program, not on disk.
  // An icon made from a file name is not null even when that file is missing, so the images are
  // checked here by themselves.
  for (const char* image : {":/Home.png", ":/Live-11-new.png", ":/Live-new.png", ":/Setting.png",
                            ":/Logot.png", ":/Backgroundimg.png", ":/information.png",
                            ":/Live-4.png", ":/reload_icon.png"})
    QVERIFY2(QFile::exists(QString::fromLatin1(image)), image);
}

QTEST_MAIN(TestUiForm)
#include "test_ui_form.moc"
