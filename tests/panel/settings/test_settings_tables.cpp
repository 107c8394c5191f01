/*
 * Checks how the settings tables are filled and how their widgets react. The CAN and DTC loaders
 * read config.json themselves, so their tests write that file first, while the Live and Home
 * loaders are handed parsed JSON. For the Live table, load_live_settings() creates the rows,
 * update_live_status() sets availability, and Rload_live_settings() renews the switches in rows
 * that already exist. The last test shows the window and sends mouse and touch events to a check
 * box cell.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QStackedWidget>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

#include "panel/pages/settings_page.h"
#include "panel/widgets/kinetic_scrolling.h"
#include "panel/widgets/togglebutton.h"
#include "panel_form_fixture.h"
#include "panel_test_support.h"

using json = nlohmann::ordered_json;
using namespace panel_test;

namespace {

// Collects the selected texts in row order: padding, bit rate, CAN type, engine type. The combo
// box is the cell widget itself here, so a cast is enough and no findChild() is needed.
QStringList can_selection(SettingsForm& ui) {
  QStringList texts;
  for (int row = 0; row < ui.tblCan->rowCount(); ++row)
    texts << qobject_cast<QComboBox*>(ui.tblCan->cellWidget(row, 2))->currentText();
  return texts;
}

// The label sits inside a holder widget in column 1, in the Live table as well as the Home table.
QString name_label(QTableWidget* table, int row) {
  return table->cellWidget(row, 1)->findChild<QLabel*>()->text();
}

// Gives null for a cell without a widget or a holder without a switch, so a test can check for it
// before using the switch.
ToggleButton* live_switch(SettingsForm& ui, int row) {
  QWidget* holder = ui.tblLive->cellWidget(row, 3);
  return holder ? holder->findChild<ToggleButton*>() : nullptr;
}

// The three entries differ on purpose of the checks: the first is not shown, the other two are,
// and the third has no "fname", which leaves its name label empty.
json three_sensors() {
  return json::parse(R"({"live_page": {"sensors": [
      {"name": "ENGLD", "fname": "Engine load", "show": 0},
      {"name": "COLTMP", "fname": "Coolant temperature", "show": 1},
      {"name": "FULPRS", "show": 1}]}})");
}

}  // namespace

class TestSettingsTables : public QObject {
  Q_OBJECT

 private slots:
  // Leaves the config folder empty. A test whose loader reads config.json has to write it first.
  void init() {
    clear_config_dir();
    form = std::make_unique<panel_test::FormWindow>();
  }

  void can_table_selects_the_stored_values_data() {
    QTest::addColumn<QString>("can_port");
    QTest::addColumn<QStringList>("shown");
    // 170 is 10 * 16 + 10, hence 0xAA. The list entries are matched as text, so the digits must be
    // upper case and always two.
    QTest::newRow("stored values") << R"({"padding": 170, "BR": 250000, "Can_Type": "CANFD", "Engine_type": "Jeep"})"
                                   << QStringList{"0xAA", "250000", "CANFD", "Jeep"};
    QTest::newRow("single hex digit padded") << R"({"padding": 0, "BR": 1000000})"
                                             << QStringList{"0x00", "1000000", "CAN", "Mahindra"};
    QTest::newRow("85 and 255") << R"({"padding": 85})" << QStringList{"0x55", "500000", "CAN", "Mahindra"};
    QTest::newRow("255 as upper case") << R"({"padding": 255})" << QStringList{"0xFF", "500000", "CAN", "Mahindra"};
    // An unknown value and an absent one end differently: BR 800000 selects the first entry,
    // 125000, while a missing BR selects the factory value 500000.
    QTest::newRow("unknown values keep the first entry")
        << R"({"padding": 7, "BR": 800000, "Can_Type": "LIN", "Engine_type": "Tata"})"
        << QStringList{"0x00", "125000", "CAN", "Mahindra"};
    QTest::newRow("absent members") << R"({})" << QStringList{"0x00", "500000", "CAN", "Mahindra"};
    // Mended as read: no factory copy here, so the built-in factory values.
    QTest::newRow("texts where numbers belong") << R"({"padding": "170", "BR": "250000"})"
                                                << QStringList{"0x00", "500000", "CAN", "Mahindra"};
    // 170.0 still counts as the whole number 170, unlike the text "170" in the row above.
    QTest::newRow("whole numbers written with a fraction") << R"({"padding": 170.0, "BR": 250000.0})"
                                                           << QStringList{"0xAA", "250000", "CAN", "Mahindra"};
  }
  void can_table_selects_the_stored_values() {
    QFETCH(QString, can_port);
    QFETCH(QStringList, shown);
    // The row's text is pasted in as the value of can_port, so it must be valid JSON on its own.
    write_file(config_file("config.json"), "{\"can_port\": " + can_port.toStdString() + "}");
    load_can_settings(&form->ui.settings);
    QCOMPARE(form->ui.tblCan->rowCount(), 4);
    QCOMPARE(can_selection(form->ui.settings), shown);
    QCOMPARE(form->ui.tblCan->item(0, 1)->text(), QStringLiteral("Padding value"));
    QCOMPARE(form->ui.tblCan->item(3, 1)->text(), QStringLiteral("Engine Type"));
    QCOMPARE(form->ui.tblCan->horizontalHeaderItem(0)->text(), QStringLiteral("Sr. No"));
  }

  // The first load selects 0xAA, which is not the default. Seeing it again after the second load
  // shows that the rows were neither cleared nor reset.
  void can_table_without_a_file_stays_as_it_was() {
    write_file(config_file("config.json"), R"({"can_port": {"padding": 170}})");
    load_can_settings(&form->ui.settings);
    std::filesystem::remove(config_file("config.json"));
    load_can_settings(&form->ui.settings);
    QCOMPARE(form->ui.tblCan->rowCount(), 4);
    QCOMPARE(can_selection(form->ui.settings).first(), QStringLiteral("0xAA"));
  }

  void dtc_flags_data() {
    QTest::addColumn<QString>("show_dtc");
    QTest::addColumn<QList<bool>>("checked");
    // The absent third flag, PRMDTC, comes out as checked: a missing flag counts as on.
    QTest::newRow("stored off, permanent absent") << R"({"STRDTC": 0, "PNDDTC": 1})"
                                                  << QList<bool>{false, true, true};
    // The word null is a marker for the test, not file content: dtc_flags() then writes {} with no
    // show_dtc member.
    QTest::newRow("no show_dtc at all") << R"(null)" << QList<bool>{true, true, true};
    // Mended as read: a flag that is not 0 or 1 takes the factory value, 1.
    QTest::newRow("flags not 0 or 1 are mended") << R"({"STRDTC": 2, "PNDDTC": "1", "PRMDTC": 0})"
                                                 << QList<bool>{true, true, false};
  }
  void dtc_flags() {
    QFETCH(QString, show_dtc);
    QFETCH(QList<bool>, checked);
    const std::string text = show_dtc == "null" ? std::string("{}")
                                                : "{\"show_dtc\": " + show_dtc.toStdString() + "}";
    write_file(config_file("config.json"), text);
    load_dtc_settings(&form->ui.settings);
    QCOMPARE(form->ui.tblDtc->rowCount(), 3);
    QList<bool> shown;
    for (int row = 0; row < 3; ++row)
      shown << form->ui.tblDtc->cellWidget(row, 2)->findChild<QCheckBox*>()->isChecked();
    QCOMPARE(shown, checked);
    QCOMPARE(form->ui.tblDtc->item(0, 1)->text(), QStringLiteral("Stored DTC"));
    QCOMPARE(form->ui.tblDtc->item(1, 1)->text(), QStringLiteral("Pending DTC"));
    QCOMPARE(form->ui.tblDtc->item(2, 1)->text(), QStringLiteral("Permanent DTC"));
  }

  // The stored flag is 0 because a missing flag shows as checked. A table rebuilt from defaults
  // would have a checked first row, so an unchecked one proves that the old rows were kept.
  void dtc_table_keeps_its_rows_when_the_file_is_broken() {
    write_file(config_file("config.json"), R"({"show_dtc": {"STRDTC": 0}})");
    load_dtc_settings(&form->ui.settings);
    write_file(config_file("config.json"), "{");
    load_dtc_settings(&form->ui.settings);
    QCOMPARE(form->ui.tblDtc->rowCount(), 3);
    QVERIFY(!form->ui.tblDtc->cellWidget(0, 2)->findChild<QCheckBox*>()->isChecked());
  }

  // Two of the sensors have "show" 1, yet every switch starts off: this loader does not apply
  // "show", the renewal does.
  void live_table_starts_with_every_sensor_not_available() {
    load_live_settings(&form->ui.settings, three_sensors());
    QCOMPARE(form->ui.tblLive->rowCount(), 3);
    QCOMPARE(name_label(form->ui.tblLive, 1), QStringLiteral("Coolant temperature"));
    QCOMPARE(name_label(form->ui.tblLive, 2), QString());
    for (int row = 0; row < 3; ++row) {
      QCOMPARE(form->ui.tblLive->item(row, 0)->text(), QString::number(row + 1));
      QCOMPARE(form->ui.tblLive->item(row, 2)->text(), QStringLiteral("NA"));
      QVERIFY(live_switch(form->ui.settings, row) &&
              !live_switch(form->ui.settings, row)->_checked);
    }
  }

  // A supported sensor's switch can be used and keeps the user's choice;
  // an unsupported one is turned off and cannot be used.
  void live_status_enables_supported_switches() {
    load_live_settings(&form->ui.settings, three_sensors());
    // Rows 1 and 2 are both switched on beforehand, so the status update has one choice to keep
    // and one to take back.
    live_switch(form->ui.settings, 1)->setChecked(true);
    live_switch(form->ui.settings, 2)->setChecked(true);
    // Entries belong to rows by position. The text "yes" is no number and counts as unsupported;
    // the fourth entry has no row and is ignored.
    update_live_status(&form->ui.settings, {json(1), json(1), json("yes"), json(1)});
    QCOMPARE(form->ui.tblLive->item(0, 2)->text(), QStringLiteral("Available"));
    QCOMPARE(form->ui.tblLive->item(1, 2)->text(), QStringLiteral("Available"));
    QCOMPARE(form->ui.tblLive->item(2, 2)->text(), QStringLiteral("NA"));
    QVERIFY(live_switch(form->ui.settings, 0)->isEnabled() &&
            !live_switch(form->ui.settings, 0)->_checked);
    QVERIFY(live_switch(form->ui.settings, 1)->isEnabled() &&
            live_switch(form->ui.settings, 1)->_checked);
    QVERIFY(!live_switch(form->ui.settings, 2)->isEnabled() &&
            !live_switch(form->ui.settings, 2)->_checked);
  }

  // The text "1" and the fraction 1.0 both count as supported, null does not.
  void live_status_reads_numbers_given_as_text() {
    load_live_settings(&form->ui.settings, three_sensors());
    update_live_status(&form->ui.settings, {json("1"), json(1.0), json(nullptr)});
    QCOMPARE(form->ui.tblLive->item(0, 2)->text(), QStringLiteral("Available"));
    QCOMPARE(form->ui.tblLive->item(1, 2)->text(), QStringLiteral("Available"));
    QCOMPARE(form->ui.tblLive->item(2, 2)->text(), QStringLiteral("NA"));
  }

  void renewed_switches_follow_show_and_status() {
    load_live_settings(&form->ui.settings, three_sensors());
    // The renewal below gets no status of its own, so it has to use the one set here.
    update_live_status(&form->ui.settings, {json(1), json(0), json(1)});
    Rload_live_settings(&form->ui.settings, three_sensors());
    // Row 0: supported but not shown; row 1: shown but not supported.
    QVERIFY(live_switch(form->ui.settings, 0)->isEnabled() &&
            !live_switch(form->ui.settings, 0)->_checked);
    // The renewal follows "show" even for an unsupported sensor: the switch is on but cannot be
    // used. update_live_status() would have turned it off.
    QVERIFY(!live_switch(form->ui.settings, 1)->isEnabled() &&
            live_switch(form->ui.settings, 1)->_checked);
    QVERIFY(live_switch(form->ui.settings, 2)->isEnabled() &&
            live_switch(form->ui.settings, 2)->_checked);
    // Renewing the switches also leaves the row at its height of 40 pixels.
    QCOMPARE(form->ui.tblLive->rowHeight(0), 40);
  }

  void renewed_switch_is_on_for_any_non_zero_show_data() {
    QTest::addColumn<QString>("show");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("1.5") << "1.5" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("0.0") << "0.0" << false;
    QTest::newRow("0") << "0" << false;
    // Text is not converted here, although a status given as the text "1" is accepted.
    QTest::newRow("text") << R"("1")" << false;
  }

  void renewed_switch_is_on_for_any_non_zero_show() {
    QFETCH(QString, show);
    QFETCH(bool, on);
    json config = three_sensors();
    // Parsing the column's text lets one string column carry whole numbers, fractions and JSON
    // text alike.
    config["live_page"]["sensors"][0]["show"] = json::parse(show.toStdString());
    load_live_settings(&form->ui.settings, config);
    Rload_live_settings(&form->ui.settings, config);
    QCOMPARE(live_switch(form->ui.settings, 0)->_checked, on);
  }

  void live_status_of_far_away_numbers_is_not_available() {
    load_live_settings(&form->ui.settings, three_sensors());
    // 1e300 and the largest unsigned 64-bit number lie far outside the range of an int and must
    // come out as NA, not as some converted leftover. 1.9 still counts as available.
    update_live_status(&form->ui.settings, {json(1e300), json(1.9), json(18446744073709551615ULL)});
    QCOMPARE(form->ui.tblLive->item(0, 2)->text(), QStringLiteral("NA"));
    QCOMPARE(form->ui.tblLive->item(1, 2)->text(), QStringLiteral("Available"));
    QCOMPARE(form->ui.tblLive->item(2, 2)->text(), QStringLiteral("NA"));
  }

  // The fourth sensor has no row in the table, and the renewal must skip it instead of adding one.
  void renewal_creates_no_rows() {
    load_live_settings(&form->ui.settings, three_sensors());
    json more = three_sensors();
    more["live_page"]["sensors"].push_back({{"name", "INTPRS"}, {"show", 1}});
    Rload_live_settings(&form->ui.settings, more);
    QCOMPARE(form->ui.tblLive->rowCount(), 3);
  }

  void home_table_lists_the_engine_type_sensors() {
    // Mahindra has a single sensor, so taking the wrong engine type's list would show in the row
    // count.
    const json config = json::parse(R"({"can_port": {"Engine_type": "Maruti"},
        "Mahindra": {"sensors": [{"name": "Other", "show": 1}]},
        "Maruti": {"sensors": [{"id": 7, "name": "Fuel pump", "show": 1},
                               {"name": "Fan", "show": 0}, {"name": "Horn", "show": "1"}]}})");
    load_home_settings(&form->ui.settings, config);
    QCOMPARE(form->ui.tblHome->rowCount(), 3);
    // The first column shows the sensor's "id" if it has one, otherwise the row number counted
    // from 1, so row 1 without an id reads 2.
    QCOMPARE(form->ui.tblHome->item(0, 0)->text(), QStringLiteral("7"));
    QCOMPARE(form->ui.tblHome->item(1, 0)->text(), QStringLiteral("2"));
    QCOMPARE(name_label(form->ui.tblHome, 0), QStringLiteral("Fuel pump"));
    // The output name comes from the position: row 2 gives DO3.
    QCOMPARE(form->ui.tblHome->item(2, 2)->text(), QStringLiteral("DO3"));
    const auto checked = [this](int row) {
      return form->ui.tblHome->cellWidget(row, 3)->findChild<QCheckBox*>()->isChecked();
    };
    QVERIFY(checked(0));
    QVERIFY(!checked(1));
    // "show" as the text "1" leaves the box unchecked; the number is needed.
    QVERIFY(!checked(2));
  }

  // A sensor list is there, but with no Engine_type nothing says which list to use, so the table
  // stays empty instead of guessing.
  void home_table_is_empty_without_an_engine_type() {
    load_home_settings(&form->ui.settings,
                       json::parse(R"({"Maruti": {"sensors": [{"name": "Fan"}]}})"));
    QCOMPARE(form->ui.tblHome->rowCount(), 0);
  }

  // The indicator is smaller than a fingertip: one touch anywhere in the
  // cell toggles the box, exactly once.
  void one_touch_in_a_check_box_cell_toggles_it_once_data() {
    QTest::addColumn<bool>("on_the_box");
    QTest::addColumn<bool>("by_touch");
    // Two places times two kinds of input make four rows, each named after its pair, such as "cell
    // corner, touch".
    for (const bool on_the_box : {true, false})
      for (const bool by_touch : {false, true})
        QTest::addRow("%s, %s", on_the_box ? "box" : "cell corner", by_touch ? "touch" : "mouse")
            << on_the_box << by_touch;
  }
  void one_touch_in_a_check_box_cell_toggles_it_once() {
    QFETCH(bool, on_the_box);
    QFETCH(bool, by_touch);
    // With no stored flags all three boxes start checked, so a single toggle must leave the box
    // unchecked.
    write_file(config_file("config.json"), "{}");
    load_dtc_settings(&form->ui.settings);
    // As on the page: the column of tables scrolls with the finger.
    form->ui.stackedWidget->setCurrentWidget(form->ui.page_6);
    // The scrolling sees the touches as well, so a tap must still reach the cell underneath it.
    enable_kinetic_scrolling(form->ui.scrollArea->viewport(), {});
    form->window.resize(1024, 600);
    form->window.show();
    // Input is sent only once the window is really on screen and its layout has given the cells
    // their places.
    QVERIFY(QTest::qWaitForWindowExposed(&form->window));
    QWidget* holder = form->ui.tblDtc->cellWidget(2, 2);
    auto* box = holder->findChild<QCheckBox*>();
    QVERIFY(box->isChecked());
    QWidget* target = on_the_box ? static_cast<QWidget*>(box) : holder;
    // The point is relative to the target: the centre in the box's own coordinates, or a spot 2
    // pixels in from the holder's corner.
    const QPoint at = on_the_box ? box->rect().center() : QPoint(2, 2);
    QVERIFY(!on_the_box || box->rect().contains(at));
    // Makes sure that the corner lies outside the box. Otherwise these rows would merely repeat
    // the ones that hit the box.
    QVERIFY(on_the_box || !box->geometry().contains(at));
    int toggles = 0;
    // Counts the changes, because the final state alone cannot tell one toggle from three.
    connect(box, &QCheckBox::toggled, box, [&toggles] { ++toggles; });
    if (by_touch) {
      // Static, so the touch device is created once and shared by the rows that use touch.
      static QPointingDevice* const screen = QTest::createTouchDevice();
      // Each temporary sends its event when it is destroyed at the end of the statement, so press
      // and release arrive as two events, as from a finger.
      QTest::touchEvent(&form->window, screen).press(0, at, target);
      QTest::touchEvent(&form->window, screen).release(0, at, target);
    } else {
      QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Polls, as the toggle may arrive through the event loop. A touch handled both as a touch and
    // as a mouse click would toggle twice and put the check mark back.
    QTRY_COMPARE(toggles, 1);
    QVERIFY(!box->isChecked());
  }

 private:
  // Replaced in init(), so rows and switches from one test never reach the next.
  std::unique_ptr<panel_test::FormWindow> form;
};

QTEST_MAIN(TestSettingsTables)
#include "test_settings_tables.moc"
