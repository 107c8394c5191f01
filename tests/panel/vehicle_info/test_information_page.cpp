/*
 * Exercises the panel's handling of vehicle information against three files: config.json with the
 * user's sensor choice, ecu_info.json with what the vehicle reported and version.json with the
 * software version. Before each test, init writes all three afresh and builds a new form; the test
 * then alters a file if needed, calls into the panel and reads back files, labels or the live
 * table. The show flags are refreshed directly by update_show_values, at start-up by onbootup, on
 * identification by on_ecu_identified or a "SAVSUC" message, and by onReload. The owed agent
 * reload and the settings wait are state outside the form, so init and cleanup reset them.
 */
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/settings_page.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/vehicle_info.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/togglebutton.h"
#include "panel_form_fixture.h"
#include "panel_test_support.h"

using json = nlohmann::ordered_json;
using namespace panel_test;

namespace {

const char* const kConfig =
    R"({"can_port": {"padding": 0, "BR": 500000},)"
    R"( "live_page": {"sensors": [{"name": "ENGLD", "fname": "Charge du moteur \u00e9", "show": 0},)"
    R"( {"name": "COLTMP", "show": 1, "unit": "C"}, {"name": "NOPID", "show": 1}], "sensor_count": 3},)"
    R"( "empty": {}, "list": [], "ratio": 1.5})";

// The same document after the refresh: 4 spaces per level, \u escapes, no final newline.
const char* const kRefreshed = R"({
    "can_port": {
        "padding": 0,
        "BR": 500000
    },
    "live_page": {
        "sensors": [
            {
                "name": "ENGLD",
                "fname": "Charge du moteur \u00e9",
                "show": 1
            },
            {
                "name": "COLTMP",
                "show": 0,
                "unit": "C"
            },
            {
                "name": "NOPID",
                "show": 0
            }
        ],
        "sensor_count": 3
    },
    "empty": {},
    "list": [],
    "ratio": 1.5
})";

// Supports ENGLD but not COLTMP, and does not list NOPID. Both sensors shown in kConfig are
// thereby lost, and kRefreshed expects 0, 1, 1 to become 1, 0, 0. FULPRS has no sensor in kConfig,
// and the refresh adds none for it. The middle piece needs the x delimiter because the text
// contains a bracket followed by a quote, which would end a plain raw string.
const char* const kEcuInfo =
    R"({"ECU_INFO": {"VID": "MA1TEST", "CID": "CAL-7", "CVN": "1A2B3C4D", "ECUNM": "ECM",)"
    R"x( "PROTO": "ISO15765-4 (11-bit)", "BR": 500000},)x"
    R"( "LIVE_PIDS": {"ENGLD": 1, "COLTMP": 0, "FULPRS": 1}})";

// What the agent writes at its start and whenever it loses the ECU: no
// protocol, the first five PIDs.
const char* const kPlaceholders =
    R"({"ECU_INFO": {"VID": "N/A", "CID": "N/A", "CVN": "N/A", "ECUNM": "N/A", "PROTO": "UNKNOWN", "BR": 0},)"
    R"( "LIVE_PIDS": {"ENGLD": 1, "COLTMP": 1, "FULPRS": 1, "INTPRS": 1, "ENGRPM": 1, "SPD": 0}})";

// Builds an ecu_info.json text with a known protocol, which the refresh needs before it trusts
// LIVE_PIDS. The argument is pasted in as it stands, so it must be a complete JSON value; the
// tests use this to pass odd numbers and types.
std::string identified(const std::string& live_pids) {
  return R"x({"ECU_INFO": {"PROTO": "ISO15765-4 (29-bit)"}, "LIVE_PIDS": )x" + live_pids + "}";
}

}  // namespace

class TestInformationPage : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    clear_config_dir();
    write_file(config_file("config.json"), kConfig);
    write_file(config_file("ecu_info.json"), kEcuInfo);
    write_file(config_file("version.json"), R"({"SVER": "2.4.1"})");
    form = std::make_unique<panel_test::FormWindow>();
    // Taking the mark also clears it, so a reload left owing by an earlier test cannot satisfy a
    // later one.
    take_agent_reload_owed();
  }
  void cleanup() {
    // A test that stops early may leave the settings wait running on page_6 of this form. It has
    // to end here, while the form still exists, because the next init replaces the form.
    if (settings_wait().loading_active) S_hide_loading(form->ui.page_6, &form->ui.sidebar);
  }

  void show_refresh_keeps_the_layout_and_follows_live_pids() {
    QVERIFY(update_show_values(config_file("config.json"), config_file("ecu_info.json")));
    QCOMPARE(read_file(config_file("config.json")), std::string(kRefreshed));
    // The directory must hold the same three names as before, so a helper file used for writing
    // may not stay behind.
    QCOMPARE(config_dir_names(), (std::vector<std::string>{"config.json", "ecu_info.json", "version.json"}));
  }

  void show_refresh_to_another_file_leaves_the_configuration() {
    // The third argument redirects the result: config.json is then only read, and out.json
    // receives the text that would otherwise have replaced it.
    QVERIFY(update_show_values(config_file("config.json"), config_file("ecu_info.json"),
                               config_file("out.json")));
    QCOMPARE(read_file(config_file("config.json")), std::string(kConfig));
    QCOMPARE(read_file(config_file("out.json")), std::string(kRefreshed));
  }

  void show_refresh_of_an_unchanged_file_rewrites_the_same_text() {
    // The input already has the flags 1, 0, 0 and the final layout, so a second refresh must
    // change neither; ENGLD is supported and stays on.
    write_file(config_file("config.json"), kRefreshed);
    QVERIFY(update_show_values(config_file("config.json"), config_file("ecu_info.json")));
    QCOMPARE(read_file(config_file("config.json")), std::string(kRefreshed));
  }

  void show_refresh_refusals_write_nothing_data() {
    QTest::addColumn<QString>("ecu_info");
    // The refusal rests on the value alone here: identified supplies a valid protocol, and the
    // JSON parses.
    QTest::newRow("value that is no integer") << QString::fromStdString(identified(R"({"ENGLD": "yes"})"));
    QTest::newRow("number too large for an integer") << QString::fromStdString(identified(R"({"ENGLD": 1e300})"));
    QTest::newRow("not JSON") << R"({"LIVE_PIDS": )";
    // An empty string stands for a file that does not exist; the test removes ecu_info.json for
    // this row instead of writing it.
    QTest::newRow("missing") << QString();
  }
  void show_refresh_refusals_write_nothing() {
    QFETCH(QString, ecu_info);
    if (ecu_info.isEmpty())
      std::filesystem::remove(config_file("ecu_info.json"));
    else
      write_file(config_file("ecu_info.json"), ecu_info.toStdString());
    QVERIFY(!update_show_values(config_file("config.json"), config_file("ecu_info.json")));
    // The old text must survive byte for byte, which rules out emptying or partly writing the file
    // before the input has been checked.
    QCOMPARE(read_file(config_file("config.json")), std::string(kConfig));
  }

  // The text "1", the fraction 1.0 and the boolean true all count as the integer 1, unlike "yes",
  // which makes the refresh refuse the whole file.
  void show_refresh_reads_integers_written_otherwise() {
    // Supported all three: each keeps its choice (0, 1, 1), none is turned off.
    write_file(config_file("ecu_info.json"), identified(R"({"ENGLD": "1", "COLTMP": 1.0, "NOPID": true})"));
    QVERIFY(update_show_values(config_file("config.json"), config_file("ecu_info.json")));
    const json saved = json::parse(read_file(config_file("config.json")));
    QCOMPARE(saved["live_page"]["sensors"][0]["show"], json(0));
    QCOMPARE(saved["live_page"]["sensors"][1]["show"], json(1));
    QCOMPARE(saved["live_page"]["sensors"][2]["show"], json(1));
  }

  void show_refresh_takes_only_one_as_supported() {
    // The first number is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one.
    // Unlike 1e300 it must not make the refresh fail; it merely is not 1. COLTMP was on and goes
    // off, because 2 does not count as supported either.
    write_file(config_file("ecu_info.json"),
               identified(R"({"ENGLD": 18446744073709551615, "COLTMP": 2, "NOPID": 1})"));
    QVERIFY(update_show_values(config_file("config.json"), config_file("ecu_info.json")));
    const json saved = json::parse(read_file(config_file("config.json")));
    QCOMPARE(saved["live_page"]["sensors"][0]["show"], json(0));
    QCOMPARE(saved["live_page"]["sensors"][1]["show"], json(0));
    QCOMPARE(saved["live_page"]["sensors"][2]["show"], json(1));
  }

  // The agent's placeholders, or a file with no protocol, say nothing of the
  // vehicle: the user's choice and the Status column stay.
  void placeholders_keep_the_users_choice_data() {
    // Every row lists ENGLD as 1, so a refresh that looked at LIVE_PIDS alone would accept it; the
    // protocol decides.
    QTest::addColumn<QString>("ecu_info");
    QTest::newRow("agent's reset") << kPlaceholders;
    QTest::newRow("nothing known") << R"({"ECU_INFO": {"PROTO": "N/A"}, "LIVE_PIDS": {"ENGLD": 1}})";
    QTest::newRow("no protocol") << R"({"ECU_INFO": {}, "LIVE_PIDS": {"ENGLD": 1}})";
    QTest::newRow("no ECU_INFO") << R"({"LIVE_PIDS": {"ENGLD": 1}})";
  }
  void placeholders_keep_the_users_choice() {
    QFETCH(QString, ecu_info);
    write_file(config_file("ecu_info.json"), ecu_info.toStdString());
    QVERIFY(!update_show_values(config_file("config.json"), config_file("ecu_info.json")));
    // The same file goes through start-up and identification as well, because neither may write
    // the configuration or fill the Status column from it.
    onbootup(&form->ui);
    on_ecu_identified(&form->ui);
    QCOMPARE(read_file(config_file("config.json")), std::string(kConfig));
    // Column 2 is the Status column, with one row per sensor of kConfig.
    for (int row = 0; row < 3; ++row)
      QCOMPARE(form->ui.tblLive->item(row, 2)->text(), QStringLiteral("NA"));
  }

  // The user turned a supported sensor off and another on: a restart with an
  // identified ECU in the file keeps both; only the unsupported one goes off.
  void an_identified_ecu_keeps_the_choice_of_supported_sensors() {
    // COLTMP is on and supported, so a shown sensor remains and ENGLD stays off although it is
    // supported. This differs from kEcuInfo, where no shown sensor survives and ENGLD is switched
    // on.
    write_file(config_file("ecu_info.json"), identified(R"({"ENGLD": 1, "COLTMP": 1, "NOPID": 0})"));
    onbootup(&form->ui);
    const json saved = json::parse(read_file(config_file("config.json")));
    QCOMPARE(saved["live_page"]["sensors"][0]["show"], json(0));
    QCOMPARE(saved["live_page"]["sensors"][1]["show"], json(1));
    QCOMPARE(saved["live_page"]["sensors"][2]["show"], json(0));
    QCOMPARE(form->ui.tblLive->item(2, 2)->text(), QStringLiteral("NA"));
  }

  // Start-up met the placeholders; the agent's "SAVSUC" comes with the file
  // of the identified ECU.
  void identification_applies_the_file() {
    write_file(config_file("ecu_info.json"), kPlaceholders);
    onbootup(&form->ui);
    QCOMPARE(read_file(config_file("config.json")), std::string(kConfig));
    // The placeholders changed nothing, so the agent still has the right sensors and no reload is
    // owed.
    QVERIFY(!take_agent_reload_owed());
    write_file(config_file("ecu_info.json"), kEcuInfo);
    on_ecu_identified(&form->ui);
    QCOMPARE(read_file(config_file("config.json")), std::string(kRefreshed));
    // The agent loaded the sensors before: it must load them again.
    QVERIFY(take_agent_reload_owed());
    // The first call used the mark up; a second one must find nothing, or the agent would be told
    // twice.
    QVERIFY(!take_agent_reload_owed());
    // The file already matches the ECU by now, so identifying it again changes no flag and owes no
    // reload.
    on_ecu_identified(&form->ui);
    QVERIFY(!take_agent_reload_owed());
    QCOMPARE(form->ui.tblLive->item(0, 2)->text(), QStringLiteral("Available"));
    QCOMPARE(form->ui.tblLive->item(1, 2)->text(), QStringLiteral("NA"));
  }

  void page_shows_the_ecu_and_the_software_version() {
    // PROTO is absent here and label_7 must come out empty, not as "N/A". BR is a JSON number and
    // appears as its plain digits.
    write_file(config_file("ecu_info.json"),
               R"({"ECU_INFO": {"VID": "MA1TEST", "CID": "CAL-7", "CVN": "1A2B", "ECUNM": "ECM", "BR": 250000}})");
    loadinfo(&form->ui);
    QCOMPARE(form->ui.label->text(), QStringLiteral("1A2B"));
    QCOMPARE(form->ui.label_2->text(), QStringLiteral("MA1TEST"));
    QCOMPARE(form->ui.label_3->text(), QStringLiteral("CAL-7"));
    QCOMPARE(form->ui.label_5->text(), QStringLiteral("ECM"));
    // A null QString compares equal to an empty one, so this accepts any label without text.
    QCOMPARE(form->ui.label_7->text(), QString());
    QCOMPARE(form->ui.label_6->text(), QStringLiteral("250000"));
    QCOMPARE(form->ui.label_8->text(), QStringLiteral("2.4.1"));
    QCOMPARE(form->ui.label_4->styleSheet(), QStringLiteral("color: blue;"));
    QVERIFY(form->ui.btnChkupdate->styleSheet().contains("#33b3b3"));
  }

  // The transmission beside the engine: the primary's values stay where they
  // are, each other ECU gets a line below them; a file without others hides it.
  void page_lists_every_other_ecu() {
    write_file(config_file("ecu_info.json"),
               R"({"ECU_INFO": {"VID": "MA1TEST", "CID": "CAL-7", "CVN": "1A2B", "ECUNM": "ECM", "BR": 250000},)"
               R"( "LIVE_PIDS": {}, "OTHER_ECUS": [)"
               R"({"ID": "0x7E9", "VID": "N/A", "CID": "TCM*2047", "CVN": "5E2A900C", "ECUNM": "TCM-TransmissionCtl"},)"
               R"( {"ID": "0x7EA", "ECUNM": "ABS-Brakes"}]})");
    // Visibility and geometry are checked below, so the window must be shown at a fixed size with
    // page_5 as the current page; a child of a hidden page is never visible.
    form->window.resize(1024, 600);
    form->window.show();
    form->ui.stackedWidget->setCurrentWidget(form->ui.page_5);
    loadinfo(&form->ui);
    QCOMPARE(form->ui.label_3->text(), QStringLiteral("CAL-7"));
    // The label is no member of the form's ui and is found by its object name.
    auto* lines = form->ui.page_5->findChild<QLabel*>(QStringLiteral("other_ecus"));
    QVERIFY(lines);
    // One line per entry, in file order. The second entry has only ID and ECUNM, and its missing
    // fields read "N/A" just like a field that holds that text.
    QCOMPARE(lines->text(),
             QStringLiteral("ECU 0x7E9: TCM-TransmissionCtl, Calibration ID TCM*2047, CVN 5E2A900C, VIN N/A\n"
                            "ECU 0x7EA: ABS-Brakes, Calibration ID N/A, CVN N/A, VIN N/A"));
    QVERIFY(QTest::qWaitForWindowExposed(&form->window));
    QVERIFY(lines->isVisible());
    // Below every value of the primary (the software version is the last),
    // and inside the frame that holds them, which keeps its size.
    const QRect shown = QRect(lines->mapTo(form->ui.frame_3, QPoint(0, 0)), lines->size());
    // Both labels are mapped into the coordinates of frame_3 first, since positions of widgets
    // with different parents cannot be compared directly.
    QVERIFY(form->ui.frame_3->rect().contains(shown));
    const QRect version = QRect(form->ui.label_8->mapTo(form->ui.frame_3, QPoint(0, 0)), form->ui.label_8->size());
    QVERIFY(shown.top() > version.bottom());
    // The text needs no more height than the label has, so no line is cut off.
    QVERIFY(lines->sizeHint().height() <= lines->height());
    write_file(config_file("ecu_info.json"), R"({"ECU_INFO": {"VID": "MA1TEST"}, "LIVE_PIDS": {}})");
    // The pointer in lines is used again after this call, so the label has to be hidden and not
    // deleted.
    loadinfo(&form->ui);
    QVERIFY(!lines->isVisible());
  }

  void software_version_falls_back_to_na_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("missing file") << QString();
    QTest::newRow("no SVER") << R"({"VER": "1"})";
    QTest::newRow("SVER not text") << R"({"SVER": 2})";
    QTest::newRow("not JSON") << R"({"SVER": )";
  }
  void software_version_falls_back_to_na() {
    QFETCH(QString, version);
    // The empty string again stands for the missing file, so that row removes version.json.
    if (version.isEmpty())
      std::filesystem::remove(config_file("version.json"));
    else
      write_file(config_file("version.json"), version.toStdString());
    // fillinfo gets the ECU object directly, without the ECU_INFO wrapper that loadinfo reads from
    // the file, and fetches the version from version.json by itself. A failure there must not stop
    // BR from being shown.
    fillinfo(&form->ui, json::parse(R"({"BR": 500000})"));
    QCOMPARE(form->ui.label_8->text(), QStringLiteral("N/A"));
    QCOMPARE(form->ui.label_6->text(), QStringLiteral("500000"));
  }

  void information_that_is_no_object_writes_no_value() {
    // An array has no named fields, so the ECU label keeps the "NA" it had before. The version
    // does not come from this argument and is filled in all the same.
    fillinfo(&form->ui, json::array({1, 2}));
    QCOMPARE(form->ui.label->text(), QStringLiteral("NA"));
    QCOMPARE(form->ui.label_8->text(), QStringLiteral("2.4.1"));
  }

  // At "SAVSUC" the panel applies the file; when that changed the sensor set
  // the agent is told to load config.json again, once.
  void identification_that_changes_the_sensors_reloads_the_agent() {
    // Declared before the window that receives its address, so it is destroyed after it and the
    // flow never holds a dangling pointer.
    RecordingPublisher publisher;
    panel_test::FlowWindow running(&publisher);
    EntryFlow& flow = running.flow;
    const QVariantMap savsuc{{"TYP", qlonglong(1)}, {"CMD", qlonglong(0)}, {"ERROR", qlonglong(0)},
                             {"DATA", QVariantMap{{"msg", "SAVSUC"}}}};
    const std::string reload = R"({"TYP": 1, "CMD": 10})";
    // Clears a mark that may already be set, so that the count below comes from the message alone.
    take_agent_reload_owed();
    flow.on_first_mqtt(savsuc);
    QCOMPARE(read_file(config_file("config.json")), std::string(kRefreshed));
    const std::vector<std::string> first = publisher.texts_on("dt/ui_to_app/cmd");
    // Counted instead of comparing the whole list, because the flow may send other commands on the
    // same topic.
    QCOMPARE(std::count(first.begin(), first.end(), reload), 1);
    flow.on_first_mqtt(savsuc);
    const std::vector<std::string> sent = publisher.texts_on("dt/ui_to_app/cmd");
    // The recorder keeps earlier messages, so a total of still 1 means that the second "SAVSUC"
    // sent no reload: the file already matched.
    QCOMPARE(std::count(sent.begin(), sent.end(), reload), 1);
  }

  void boot_fill_builds_the_live_table_and_refreshes() {
    // One call builds the rows from config.json, fills Status and the labels from ecu_info.json,
    // and writes the refreshed flags back.
    onbootup(&form->ui);
    QCOMPARE(form->ui.tblLive->rowCount(), 3);
    QCOMPARE(form->ui.tblLive->item(0, 2)->text(), QStringLiteral("Available"));
    QCOMPARE(form->ui.tblLive->item(1, 2)->text(), QStringLiteral("NA"));
    QCOMPARE(form->ui.tblLive->item(2, 2)->text(), QStringLiteral("Available"));
    QCOMPARE(read_file(config_file("config.json")), std::string(kRefreshed));
    QCOMPARE(form->ui.label_2->text(), QStringLiteral("MA1TEST"));
  }

  void boot_fill_without_ecu_information_keeps_the_configuration() {
    // Without the ECU file the table is still built from the configuration alone: three rows,
    // Status "NA", and nothing written.
    std::filesystem::remove(config_file("ecu_info.json"));
    onbootup(&form->ui);
    QCOMPARE(form->ui.tblLive->rowCount(), 3);
    QCOMPARE(form->ui.tblLive->item(0, 2)->text(), QStringLiteral("NA"));
    QCOMPARE(read_file(config_file("config.json")), std::string(kConfig));
  }

  void reload_waits_five_seconds_and_refreshes() {
    // Fills the table from kConfig first, because onReload works on the rows that are already
    // there and the cell widgets are looked up below.
    load_live_settings(&form->ui.settings, json::parse(kConfig));
    RecordingPublisher publisher;
    onReload(&form->ui, &publisher);
    // The reload works on the local files; nothing is sent to the agent at this point.
    QVERIFY(publisher.sent.empty());
    QCOMPARE(settings_wait().loading_overlay->label->text(), QStringLiteral("Reloading ... (s)"));
    QCOMPARE(settings_wait().loading_overlay->attached_page(), form->ui.page_6);
    // The interval is in milliseconds, so this is the five seconds of the test's name.
    QCOMPARE(settings_wait()._loading_timer->interval(), 5000);
    // Supported, so it can be chosen (once the wait is over); its state stays the user's.
    ToggleButton* supported = form->ui.tblLive->cellWidget(0, 3)->findChild<ToggleButton*>();
    // WA_ForceDisabled marks a widget that was disabled itself. isEnabled would also be false
    // while an ancestor is disabled, and so could not tell the two sensors apart during the wait.
    // The switch is off as in kConfig, although config.json now has ENGLD at 1.
    QVERIFY(!supported->testAttribute(Qt::WA_ForceDisabled) && !supported->_checked);
    QVERIFY(form->ui.tblLive->cellWidget(1, 3)
                    ->findChild<ToggleButton*>()
                    ->testAttribute(Qt::WA_ForceDisabled));
    QCOMPARE(read_file(config_file("config.json")), std::string(kRefreshed));
    // Triggers the timer by hand, so the test sees the end of the wait without spending five
    // seconds.
    fire(settings_wait()._loading_timer);
    QVERIFY(!settings_wait().loading_active);
  }

 private:
  // Replaced by init before each test, so widget pointers taken from it are valid within one test
  // only.
  std::unique_ptr<panel_test::FormWindow> form;
};

QTEST_MAIN(TestInformationPage)
#include "test_information_page.moc"
