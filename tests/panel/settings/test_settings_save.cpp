/*
 * Saves panel settings against a real config.json and checks the file left on disk, the messages
 * sent to the agent and how the wait after a save ends. Most tests fill the tables with
 * build_tables(), change widgets in the form and call save_all_settings(), which reads the choices
 * back out of those widgets. The wait lives behind settings_wait(), outside the fixture, so a test
 * that starts one must also end it, through S_hide_loading() or its timer. Two tests call
 * replace_json_file() directly to check file modes and failures.
 */
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include "panel/base/json_file_replace.h"
#include "panel/pages/settings_page.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/togglebutton.h"
#include "panel_form_fixture.h"
#include "panel_test_support.h"

using json = nlohmann::ordered_json;
using namespace panel_test;

namespace {

const char* const kConfig = R"({
  "can_port": {"padding": 170, "BR": 800000, "Can_Type": "CANFD", "Engine_type": "Maruti", "extra": 1},
  "live_page": {"sensors": [
    {"name": "ENGLD", "fname": "Temp\u00e9rature", "unit": "%", "show": 1, "note": "kept"},
    {"name": "COLTMP", "fname": "Coolant", "show": 0}], "sensor_count": 2},
  "show_dtc": {"STRDTC": 1, "PNDDTC": 0, "PRMDTC": 1},
  "Maruti": {"sensors": [{"name": "A", "show": 1}, {"name": "B", "show": 1},
                         {"name": "C", "show": 1}, {"name": "D", "show": 1},
                         {"name": "E", "show": 0}]},
  "Jeep": {"sensors": [{"name": "J", "show": 0}]},
  "vendor": {"ratio": 0.5, "list": [], "empty": {}}
})";

// Compared as text with what was published, so the spaces after colons and commas are part of the
// expectation.
const std::string kReload = R"({"TYP": 1, "CMD": 10})";
// The two raw literals join into one string. It is compared whole, so the order of the members
// counts too.
const std::string kRelaysOn =
    R"({"TYP": 2, "CMD": 1, "DATA": {"method": "status", "params": {"msgid": "do_val", )"
    R"("DO": {"DO0": 1, "DO1": 1, "DO2": 1, "DO3": 1, "DO4": 1, "DO5": 1, "DO6": 1, "DO7": 1}}}})";

}  // namespace

// A slot ending in _data supplies the rows for the slot of the same name. QFETCH finds a column by
// its name, and the type must match the one given to addColumn.
class TestSettingsSave : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and again before each data row, so no row sees
  // the files or widgets of the one before.
  void init() {
    // Cleared first, because several tests compare the complete list of names in this folder.
    clear_config_dir();
    write_file(config_file("config.json"), kConfig);
    form = std::make_unique<panel_test::FormWindow>();
    // Drops the messages of the previous test; the size checks on sent count from zero.
    publisher = RecordingPublisher{};
  }

  // Compares the saved file both as parsed JSON and as raw text, since parsing hides indentation,
  // escapes and a trailing newline. The mode 0640 differs from the 0644 a new file gets, so a
  // replacement that lost the old mode would show.
  void save_rewrites_the_file_and_tells_the_agent() {
    ::chmod(config_file("config.json").c_str(), 0640);
    build_tables();
    save_all_settings(&form->ui.settings, &publisher);

    const std::string text = read_file(config_file("config.json"));
    // ordered_json keeps members in file order, so the dump() comparisons check order as well as
    // values, and also that "extra" is gone from can_port.
    const json saved = json::parse(text);
    // The unknown BR shows the first entry, so that is what a save writes.
    QCOMPARE(QString::fromStdString(saved["can_port"].dump()),
             QStringLiteral(R"({"padding":170,"BR":125000,"Can_Type":"CANFD","Engine_type":"Maruti"})"));
    QCOMPARE(QString::fromStdString(saved["show_dtc"].dump()),
             QStringLiteral(R"({"STRDTC":1,"PNDDTC":0,"PRMDTC":1})"));
    QCOMPARE(saved["live_page"]["sensor_count"], json(2));
    // A member the tables do not show stays with its sensor.
    QCOMPARE(saved["live_page"]["sensors"][0]["note"], json("kept"));
    QCOMPARE(QString::fromStdString(saved["vendor"].dump()),
             QStringLiteral(R"({"ratio":0.5,"list":[],"empty":{}})"));
    // rfind() with position 0 can match only at the start, so this is a prefix test. It pins the
    // indentation of two spaces.
    QVERIFY(text.rfind("{\n  \"can_port\": {\n    \"padding\": 170,\n", 0) == 0);
    // The é must be written back as an ASCII escape, not as UTF-8 bytes.
    QVERIFY(text.find("\"fname\": \"Temp\\u00e9rature\"") != std::string::npos);
    QVERIFY(text.find("\"list\": [],\n    \"empty\": {}") != std::string::npos);
    // The file ends at the closing brace, with no newline after it.
    QVERIFY(text.back() == '}');
    // A temporary file left behind by the save would appear here as a second name.
    QCOMPARE(config_dir_names(), std::vector<std::string>{"config.json"});
    struct stat info {};
    ::stat(config_file("config.json").c_str(), &info);
    // st_mode also carries the file type; the mask leaves the permission bits. The u suffix gives
    // both sides the same type, which QCOMPARE needs.
    QCOMPARE(info.st_mode & 0777, 0640u);

    // The order matters as well as the count: the reload goes out before the relay message.
    QCOMPARE(publisher.sent.size(), size_t(2));
    QCOMPARE(publisher.sent[0], std::make_pair(std::string("dt/ui_to_app/cmd"), kReload));
    QCOMPARE(publisher.sent[1], std::make_pair(std::string("dt/ui_to_app/cmd"), kRelaysOn));
    // save_all_settings() returns while the wait is still running; 90000 ms are the 90 s after
    // which it gives up.
    QVERIFY(settings_wait().loading_active);
    QCOMPARE(settings_wait().loading_overlay->label->text(), QStringLiteral("Saving Settings… (s)"));
    QCOMPARE(settings_wait()._loading_timer->interval(), 90000);
    S_hide_loading(form->ui.page_6, &form->ui.sidebar);
  }

  // Changes one or more widgets in each table and checks that every change reaches its own member
  // of the file.
  void save_stores_the_table_choices() {
    build_tables();
    // Column 2 of the CAN table holds the combo box itself. The text 0x55 is stored as the number
    // 5 * 16 + 5 = 85.
    qobject_cast<QComboBox*>(form->ui.tblCan->cellWidget(0, 2))->setCurrentText("0x55");
    form->ui.tblDtc->cellWidget(1, 2)->findChild<QCheckBox*>()->setChecked(true);
    form->ui.tblLive->cellWidget(0, 3)->findChild<ToggleButton*>()->setChecked(false);
    form->ui.tblLive->cellWidget(1, 3)->findChild<ToggleButton*>()->setChecked(true);
    // A goes off and E comes on, so B, C, D and E are checked: still four, and the save is not
    // refused.
    home_box(0)->setChecked(false);
    home_box(4)->setChecked(true);
    save_all_settings(&form->ui.settings, &publisher);

    const json saved = json::parse(read_file(config_file("config.json")));
    QCOMPARE(saved["can_port"]["padding"], json(85));
    QCOMPARE(saved["show_dtc"]["PNDDTC"], json(1));
    QCOMPARE(saved["live_page"]["sensors"][0]["show"], json(0));
    QCOMPARE(saved["live_page"]["sensors"][1]["show"], json(1));
    // The home page and the Home table read the engine type's own list.
    QCOMPARE(QString::fromStdString(saved["Maruti"]["sensors"].dump()),
             QStringLiteral(R"([{"name":"A","show":0},{"name":"B","show":1},{"name":"C","show":1},)"
                            R"({"name":"D","show":1},{"name":"E","show":1}])"));
    // kConfig has no home_page; the save builds it from the list of the chosen engine type, with a
    // count of 5 that includes the sensors not shown.
    QCOMPARE(saved["home_page"]["sensors"], saved["Maruti"]["sensors"]);
    QCOMPARE(saved["home_page"]["sensor_count"], json(5));
    // Jeep is not the chosen engine type, so its list keeps its values.
    QCOMPARE(saved["Jeep"]["sensors"][0]["show"], json(0));
    S_hide_loading(form->ui.page_6, &form->ui.sidebar);
  }

  // No ECU, so no "SAVSUC": the wait ends after its 90 s with a box saying
  // the settings were saved but the vehicle was not found; "SAVSUC" in time
  // ends it with no box.
  void a_save_without_the_vehicle_says_so() {
    build_tables();
    save_all_settings(&form->ui.settings, &publisher);
    QTimer* end = settings_wait()._loading_timer;
    QVERIFY(end);
    // Ends the wait through its timer, so the test need not last 90 s.
    fire(end);
    QVERIFY(!settings_wait().loading_active);
    QMessageBox* box = nullptr;
    // The box may need a turn of the event loop to appear, so this polls. Finding it under the
    // window also shows that it belongs to the form.
    QTRY_VERIFY((box = form->window.findChild<QMessageBox*>()) != nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Settings Saved"));
    QCOMPARE(box->text(), QStringLiteral("The settings were saved, but the vehicle was not found.\n"
                                         "Check the connection to the vehicle and the CAN settings."));
    QVERIFY(box->isVisible());
    // Running out of time does not undo the save: the file is still there with its values.
    QCOMPARE(QString::fromStdString(json::parse(read_file(config_file("config.json")))["can_port"]["Can_Type"].get<std::string>()),
             QStringLiteral("CANFD"));
    box->button(QMessageBox::Ok)->click();
    // findChild() also finds hidden children, so the box has to be deleted, not just closed.
    QTRY_VERIFY(!form->window.findChild<QMessageBox*>());

    save_all_settings(&form->ui.settings, &publisher);
    S_hide_loading(form->ui.page_6, &form->ui.sidebar);  // what the entry flow does on "SAVSUC"
    // Gives a box that was queued the chance to appear before its absence is checked.
    QCoreApplication::processEvents();
    QVERIFY(!form->window.findChild<QMessageBox*>());
  }

  // The agent's reload finds no vehicle: it says "NOECU" once its detection
  // has run, then once a pass. The first "NOECU" after the save may still
  // come from before the reload; the second ends the wait at once, with the
  // box of the time-out. Words of other kinds, or a wait that replaced the
  // save's, are left alone.
  void the_reload_finding_no_vehicle_ends_the_wait_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("replaced");  // a Reload's wait took the save's place
    QTest::addColumn<bool>("ended");
    QTest::newRow("one NOECU may be from before") << QStringList{"NOECU"} << false << false;
    QTest::newRow("the second is the reload's") << QStringList{"NOECU", "NOECU"} << false << true;
    QTest::newRow("other words do not count")
        << QStringList{"NOECU", "ECU", "GOTECU", "MODEDETECTED", "CANERR"} << false << false;
    // Three words, one more than would end a save's wait, must leave the wait that took its place
    // running.
    QTest::newRow("not the save's wait") << QStringList{"NOECU", "NOECU", "NOECU"} << true << false;
  }
  void the_reload_finding_no_vehicle_ends_the_wait() {
    QFETCH(QStringList, words);
    QFETCH(bool, replaced);
    QFETCH(bool, ended);
    build_tables();
    save_all_settings(&form->ui.settings, &publisher);
    QVERIFY(settings_wait().loading_active);
    // Starts a second wait over the save's, so the words below meet a wait that is active but not
    // the save's.
    if (replaced) S_show_loading(form->ui.page_6, &form->ui.sidebar, QStringLiteral("Reloading ..."), 5000);
    for (const QString& word : words) on_agent_status_while_saving(word);
    QCOMPARE(!settings_wait().loading_active, ended);
    QMessageBox* box = form->window.findChild<QMessageBox*>();
    QCOMPARE(box != nullptr, ended);
    if (box) {
      QCOMPARE(box->windowTitle(), QStringLiteral("Settings Saved"));
      QCOMPARE(box->text(), QStringLiteral("The settings were saved, but the vehicle was not found.\n"
                                           "Check the connection to the vehicle and the CAN settings."));
      // Ending the wait must hand the sidebar and the page back to the user while the box is still
      // open.
      QVERIFY(form->ui.sidebar.sidebar_enabled);
      QVERIFY(form->ui.page_6->isEnabled());
      box->button(QMessageBox::Ok)->click();
      QTRY_VERIFY(!form->window.findChild<QMessageBox*>());
    } else {
      S_hide_loading(form->ui.page_6, &form->ui.sidebar);
    }
    // The next save counts afresh.
    save_all_settings(&form->ui.settings, &publisher);
    // The first row left one "NOECU" counted. Were that carried over, this word would be the
    // second and would end the new wait.
    on_agent_status_while_saving(QStringLiteral("NOECU"));
    QVERIFY(settings_wait().loading_active);
    S_hide_loading(form->ui.page_6, &form->ui.sidebar);
  }

  // The Home table follows the combo box at once, without a save: Maruti has five sensors, Jeep
  // one.
  void choosing_another_engine_type_lists_its_sensors() {
    build_tables();
    qobject_cast<QComboBox*>(form->ui.tblCan->cellWidget(3, 2))->setCurrentText("Jeep");
    QCOMPARE(form->ui.tblHome->rowCount(), 1);
  }

  void refusals_leave_everything_untouched_data() {
    QTest::addColumn<int>("live_on");
    QTest::addColumn<int>("home_checked");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Each row breaks one limit and meets the other, so the box text shows which check refused the
    // save.
    QTest::newRow("no live sensor on") << 0 << 4 << "Error In Live Page Settings"
                                       << "At least 1 parameter must be ON.\nCurrently ON: 0";
    QTest::newRow("three home sensors") << 1 << 3 << "Error in HomePage Setting"
                                        << "At least 4 Sensors must be checked.\nCurrently Checked: 3";
  }
  void refusals_leave_everything_untouched() {
    QFETCH(int, live_on);
    QFETCH(int, home_checked);
    QFETCH(QString, title);
    QFETCH(QString, text);
    build_tables();
    for (int row = 0; row < 2; ++row)
      form->ui.tblLive->cellWidget(row, 3)->findChild<ToggleButton*>()->setChecked(row < live_on);
    // With home_checked 3, rows 0 to 2 are checked and rows 3 and 4 are not.
    for (int row = 0; row < 5; ++row) home_box(row)->setChecked(row < home_checked);
    // The box has been shown and answered by the time save_all_settings() returns, so the answerer
    // must exist before the call.
    BoxAnswerer answerer;
    save_all_settings(&form->ui.settings, &publisher);

    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].title, title);
    QCOMPARE(answerer.seen[0].text, text);
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Warning);
    // Compared byte for byte: a refused save may not even reformat the file.
    QCOMPARE(read_file(config_file("config.json")), std::string(kConfig));
    QVERIFY(publisher.sent.empty());
    QVERIFY(!settings_wait().loading_active);
  }

  // The tables are built from a good file that is then cut short, so the save itself has to notice
  // that the file no longer parses.
  void a_file_that_is_not_json_is_not_saved_over() {
    build_tables();
    write_file(config_file("config.json"), "{\"can_port\": ");
    save_all_settings(&form->ui.settings, &publisher);
    QCOMPARE(read_file(config_file("config.json")), std::string("{\"can_port\": "));
    QVERIFY(publisher.sent.empty());
  }

  // Replaced whole: the mode of the old file stays, a new one is 0644 whatever the umask.
  void a_replaced_file_keeps_its_mode_data() {
    QTest::addColumn<int>("old_mode");  // -1: no file yet
    QTest::addColumn<int>("mode");
    QTest::newRow("owner and group") << 0640 << 0640;
    QTest::newRow("owner only") << 0600 << 0600;
    QTest::newRow("new file") << -1 << 0644;
  }
  void a_replaced_file_keeps_its_mode() {
    QFETCH(int, old_mode);
    QFETCH(int, mode);
    const std::string path = config_file("replaced.json");
    if (old_mode >= 0) {
      write_file(path, "old");
      // Sets the mode explicitly, so the starting point does not depend on the umask write_file()
      // ran under.
      QCOMPARE(::chmod(path.c_str(), static_cast<mode_t>(old_mode)), 0);
    }
    // Under this umask a plain creation with 0644 would end up as 0600, because 0644 & ~077 is
    // 0600. The old umask is put back before the first check, since a failing QCOMPARE returns
    // from the function at once.
    const mode_t umask_before = ::umask(077);
    const std::string failure = replace_json_file(path, json{{"a", 1}}, 2);
    ::umask(umask_before);
    // An empty string means success; otherwise the text tells what failed.
    QCOMPARE(failure, std::string());
    QCOMPARE(read_file(path), std::string("{\n  \"a\": 1\n}"));
    struct stat info {};
    QCOMPARE(::stat(path.c_str(), &info), 0);
    QCOMPARE(static_cast<int>(info.st_mode & 07777), mode);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(config_dir_names(), (std::vector<std::string>{"config.json", "replaced.json"}));
  }

  void a_file_in_a_missing_folder_is_not_written() {
    const std::string failure =
        replace_json_file(config_file("missing/replaced.json"), json{{"a", 1}}, 2);
    // Checks just the start of the message, leaving the reason after the colon open. The missing
    // folder is not created either.
    QVERIFY(failure.rfind("cannot create a temporary file: ", 0) == 0);
    QCOMPARE(config_dir_names(), std::vector<std::string>{"config.json"});
  }

  // Prepares the page twice on the same widgets. If the second call connected the button again,
  // one click would save twice and publish four messages instead of two.
  void a_second_login_does_not_save_twice() {
    QVERIFY(setup_settings_page(&form->ui.settings, CONFIG_PATH_TEXT, &publisher));
    QVERIFY(setup_settings_page(&form->ui.settings, CONFIG_PATH_TEXT, &publisher));
    load_live_settings(&form->ui.settings, json::parse(kConfig));
    update_live_status(&form->ui.settings, {json(1), json(1)});
    // Setting up the page fills this table later, from the event loop. Clicking earlier would find
    // no checked home sensors, and a save needs four.
    QTRY_COMPARE(form->ui.tblHome->rowCount(), 5);  // the scheduled builds have run
    QTest::mouseClick(form->ui.btnSave, Qt::LeftButton);
    QCOMPARE(publisher.sent.size(), size_t(2));
    S_hide_loading(form->ui.page_6, &form->ui.sidebar);
  }

  void preparing_fails_on_an_unreadable_file() {
    write_file(config_file("config.json"), "not json");
    QVERIFY(!setup_settings_page(&form->ui.settings, CONFIG_PATH_TEXT, &publisher));
  }

 private:
  inline static const QString CONFIG_PATH_TEXT = QStringLiteral("/opt/quarn/configs/config.json");

  // The order matters: load_live_settings() creates the rows, update_live_status() marks both
  // sensors as supported, and Rload_live_settings() then renews the switches in those rows from
  // "show". The CAN and DTC loaders read the file themselves; the others take the parsed config.
  void build_tables() {
    const json config = json::parse(read_file(config_file("config.json")));
    load_can_settings(&form->ui.settings);
    load_dtc_settings(&form->ui.settings);
    load_live_settings(&form->ui.settings, config);
    update_live_status(&form->ui.settings, {json(1), json(1)});
    Rload_live_settings(&form->ui.settings, config);
    load_home_settings(&form->ui.settings, config);
  }
  // The box sits inside a holder widget in column 3. The row must exist, because a cell without a
  // widget gives a null pointer here.
  QCheckBox* home_box(int row) {
    return form->ui.tblHome->cellWidget(row, 3)->findChild<QCheckBox*>();
  }

  std::unique_ptr<panel_test::FormWindow> form;
  RecordingPublisher publisher;
};

QTEST_MAIN(TestSettingsSave)
#include "test_settings_save.moc"
