/*
 * Plays the server's part against the update flow: the tests start a check or download, pass reply
 * maps straight to on_ota_message or fire a timer by hand, then compare the boxes shown, the texts
 * published, the progress dialog and the waiting overlay. The timers, dialog and overlay are
 * reached through free functions, not held by the test object, so cleanup closes what a test may
 * leave open before init hands the flow a new window. A BoxAnswerer is created, and its answers
 * queued, before the step that opens the box.
 */
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include "panel/pages/settings_wait.h"
#include "panel/shell/update_flow.h"
#include "panel/shell/update_progress.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/ui_form.h"
#include "panel_test_support.h"

using namespace panel_test;

namespace {

const std::string kFota = "dt/ui_to_fota/cmd";
// The tests compare these as whole strings, so key order and spacing count. The CMD number comes
// back as cmd in the reply: 1 check, 2 download, 3 install, 4 delete.
const std::string kCheck = R"({"TYP": 4, "CMD": 1, "MSG": "CHKVER"})";
const std::string kDownload = R"({"TYP": 4, "CMD": 2, "MSG": "STRTDOWNLD"})";
const std::string kInstall = R"({"TYP": 4, "CMD": 3, "MSG": "INSTALL"})";
const std::string kDelete = R"({"TYP": 4, "CMD": 4, "MSG": "DELINSTALL"})";

// cmd and status are written last, so they win over the same keys in more. Further fields sit
// beside them at the top level of the map.
QVariantMap reply(int cmd, int status, QVariantMap more = {}) {
  more["cmd"] = cmd;
  more["status"] = status;
  return more;
}

// A download reply with amounts. progress(4, 8) is half way, while progress(8, 8) counts as
// completion and leads to the install question.
QVariantMap progress(double done, double total) {
  return reply(2, 200, {{"dw_per", done}, {"total_dw", total}});
}

// Gives an empty string when no overlay exists, so a comparison fails with a readable message
// instead of crashing on a null pointer.
QString overlay_text() {
  LoadingWindow* overlay = settings_wait().loading_overlay;
  return overlay ? overlay->label->text() : QString();
}

}  // namespace

class TestUpdateFlow : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function and each data row. The form is reset first, so it holds no
  // pointers into the old window when the assignment below destroys that window. The form and
  // publisher are members refilled in place: their addresses stay the same from test to test, the
  // window's does not.
  void init() {
    ui = Ui_Form{};
    window = std::make_unique<QWidget>();
    ui.setupUi(window.get());
    window->setGeometry(100, 50, 1024, 600);
    publisher = RecordingPublisher{};
    init_update_flow(window.get(), &ui, &publisher);
  }
  // Runs even when a check has failed and left its test early, so it can't assume which of these
  // are still open.
  void cleanup() {
    close_progress_dialog();
    _stop_progress_timer();
    if (settings_wait().loading_active) S_hide_loading(ui.page_5, &ui);
  }

  void check_sends_chkver_and_waits() {
    CheckForUpdate();
    QCOMPARE(publisher.texts_on(kFota), std::vector<std::string>{kCheck});
    QCOMPARE(overlay_text(), QStringLiteral("Checking for updates... (s)"));
    QCOMPARE(settings_wait().loading_overlay->attached_page(), ui.page_5);
    QVERIFY(_ota_check_timer()->isSingleShot());
    QCOMPARE(_ota_check_timer()->interval(), 10000);
  }

  void check_watchdog_expiry_reports_no_internet() {
    CheckForUpdate();
    BoxAnswerer answerer;
    // Firing the timer by hand saves waiting out its 10 seconds. The box opens during this call,
    // so the answerer has to exist already.
    fire(_ota_check_timer());
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].title, QStringLiteral("No Internet Connection"));
    QCOMPARE(answerer.seen[0].text, QStringLiteral("Could not reach the update server.\n\n"
                                                   "Please check your internet connection and try again."));
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Warning);
    QVERIFY(!settings_wait().loading_active);
    QVERIFY(!_ota_check_timer());
  }

  void check_results_data() {
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString latest = "Your device is already on the latest version.\n\nCurrent Version: ";
    QTest::newRow("same version") << reply(1, 200, {{"cur_ver", "1.2.3"}, {"new_ver", "1.2.3"}})
                                  << "Up to Date" << latest + "1.2.3";
    // By number 1.3 is newer than 1.2a, yet no update is offered: a version with a letter in it is
    // not ordered against the other.
    QTest::newRow("letters count as equal") << reply(1, 200, {{"cur_ver", "1.2a"}, {"new_ver", "1.3"}})
                                            << "Up to Date" << latest + "1.2a";
    QTest::newRow("no new version") << reply(1, 200, {{"cur_ver", "1.2"}, {"new_ver", ""}})
                                    << "Update information" << latest + "1.2";
    QTest::newRow("no versions") << reply(1, 200)
                                 << "Update information"
                                 << "Unable to reach server.\n\nPlease check your internet connection and try again.";
    // Parts compare as numbers: 10 is above 9, so going from 1.10 to 1.9 is a downgrade. Compared
    // as text, 1.10 would sort before 1.9 and the box would offer an upgrade.
    QTest::newRow("downgrade") << reply(1, 200, {{"cur_ver", "1.10"}, {"new_ver", "1.9"}, {"chang", "Old"}})
                               << "Update Available"
                               << "Current Version : 1.10\nNew Version     : 1.9\n\nWhat's New:\nOld\n\n"
                                  "Do you want to downgrade?";
    // A list of changes is numbered line by line, while the plain string in the row above is shown
    // as it is.
    QTest::newRow("current missing") << reply(1, 200, {{"new_ver", "2.0"}, {"chang", QVariantList{"A", "B"}}})
                                     << "Update Available"
                                     << "Current Version : N/A\nNew Version     : 2.0\n\nWhat's New:\n"
                                        "  1. A\n  2. B\n\nDo you want to upgrade?";
    QTest::newRow("null current") << reply(1, 200, {{"cur_ver", QVariant::fromValue(nullptr)}, {"new_ver", "2.0"}})
                                  << "Update Available"
                                  << "Current Version : N/A\nNew Version     : 2.0\n\nWhat's New:\n"
                                     "No changelog available.\n\nDo you want to upgrade?";
    QTest::newRow("304") << reply(1, 304) << "Update Failed"
                         << "Unable to reach server, please check your internet connection and try again.";
    QTest::newRow("305") << reply(1, 305) << "Update Failed"
                         << "Unable to reach server, Please contact the manufacturer. error code: 305";
  }
  void check_results() {
    QFETCH(QVariantMap, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    CheckForUpdate();
    BoxAnswerer answerer;
    // Queued for all rows because they share this body, though only the "Update Available" texts
    // ask a question.
    answerer.queue("No");
    on_ota_message(answer);
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].title, title);
    QCOMPARE(answerer.seen[0].text, text);
    QVERIFY(!_ota_check_timer());
    QVERIFY(!settings_wait().loading_active);
    QCOMPARE(publisher.texts_on(kFota).size(), size_t(1));  // No: nothing more is sent
  }

  // Status 201 opens no box even though the reply names a newer version. The check timer goes, but
  // the overlay stays until its own timer fires.
  void other_check_status_only_stops_the_watchdog() {
    CheckForUpdate();
    BoxAnswerer answerer;
    on_ota_message(reply(1, 201, {{"cur_ver", "1.0"}, {"new_ver", "2.0"}}));
    QVERIFY(!_ota_check_timer());
    QVERIFY(answerer.seen.empty());
    QVERIFY(settings_wait().loading_active);  // ends by its own time-out
    fire(settings_wait()._loading_timer);
    QVERIFY(!settings_wait().loading_active);
  }

  void yes_starts_the_download() {
    CheckForUpdate();
    BoxAnswerer answerer;
    answerer.queue("Yes");
    // 1.2 and 1.2.0 are not taken as the same version: the question is still asked, where equal
    // strings would give "Up to Date".
    on_ota_message(reply(1, 200, {{"cur_ver", "1.2"}, {"new_ver", "1.2.0"}}));
    QCOMPARE(answerer.seen.at(0).buttons, (QStringList{"Yes", "No"}));
    QCOMPARE(publisher.texts_on(kFota), (std::vector<std::string>{kCheck, kDownload}));
    QDialog* dialog = _progress_dialog();
    QVERIFY(dialog && dialog->isVisible() && dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Downloading Update"));
    QCOMPARE(dialog->size(), QSize(400, 120));
    // Centred on the window geometry set in init: x is 100 + 312 = 412 and y is 50 + 240 = 290.
    QCOMPARE(dialog->pos(), QPoint(100 + (1024 - 400) / 2, 50 + (600 - 120) / 2));
    QCOMPARE(dialog->findChild<QLabel*>()->text(), QStringLiteral("Downloading update, please wait..."));
    QCOMPARE(_progress_bar()->value(), 0);
    QCOMPARE(_progress_timer()->interval(), 60000);
  }

  // Eighths are exact in binary, so these are true ties: 12.5 goes to 12 and 62.5 to 62, where
  // rounding halves up would give 13 and 63. 37.5 and 87.5 go up to 38 and 88 either way.
  void progress_rounds_ties_to_even_data() {
    QTest::addColumn<double>("done");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("1 of 8") << 1.0 << 8.0 << 12;
    QTest::newRow("3 of 8") << 3.0 << 8.0 << 38;
    QTest::newRow("5 of 8") << 5.0 << 8.0 << 62;
    QTest::newRow("7 of 8") << 7.0 << 8.0 << 88;
    QTest::newRow("1 of 3") << 1.0 << 3.0 << 33;
    QTest::newRow("2 of 3") << 2.0 << 3.0 << 67;
    // 9 of 8 is 112.5 percent, held at 100. It does not count as completion: the dialog stays and
    // the watchdog is restarted.
    QTest::newRow("more than the total") << 9.0 << 8.0 << 100;
  }
  void progress_rounds_ties_to_even() {
    QFETCH(double, done);
    QFETCH(double, total);
    QFETCH(int, percent);
    start_download(window.get(), &ui, &publisher);
    // Kept only to compare addresses later. It must not be dereferenced after the message, since a
    // restart replaces the timer object.
    QTimer* watchdog = _progress_timer();
    on_ota_message(progress(done, total));
    QCOMPARE(_progress_bar()->value(), percent);
    QVERIFY(_progress_timer() && _progress_timer() != watchdog);  // restarted
  }

  // In turn: a total of zero, which can't be divided by, a null amount, a value that is no map,
  // and an unknown cmd. The null amount must not be treated like a missing one, because a 200
  // reply without amounts means the download is complete.
  void messages_that_are_no_progress_change_nothing() {
    start_download(window.get(), &ui, &publisher);
    on_ota_message(reply(2, 200, {{"dw_per", 3}, {"total_dw", 0}}));
    on_ota_message(reply(2, 200, {{"dw_per", QVariant::fromValue(nullptr)}, {"total_dw", 8}}));
    on_ota_message(QVariant(QStringLiteral("not an object")));
    on_ota_message(reply(9, 200));
    QVERIFY(_progress_dialog());
    QCOMPARE(_progress_bar()->value(), 0);
  }

  void completion_without_amounts_asks_to_install() {
    start_download(window.get(), &ui, &publisher);
    BoxAnswerer answerer;
    answerer.queue("Install");
    on_ota_message(reply(2, 200));
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].title, QStringLiteral("Update Ready"));
    QCOMPARE(answerer.seen[0].text, QStringLiteral("The update has been downloaded successfully.\n\n"
                                                   "Do you want to install it now?"));
    QCOMPARE(answerer.seen[0].buttons, (QStringList{"Install", "Cancel"}));
    QVERIFY(!_progress_dialog() && !_progress_timer());
    QCOMPARE(publisher.texts_on(kFota).back(), kInstall);
    QCOMPARE(overlay_text(), QStringLiteral("Installing update\nPlease do not turn off the device.\n"
                                            "Device may restart in some time. (s)"));
    // The timer needs a running event loop, which QTRY_VERIFY provides while it polls; a plain
    // QVERIFY would look too early.
    QTRY_VERIFY(!settings_wait().loading_active);  // a time-out of 0
  }

  // No download is started here, so completion is acted on without a progress dialog, and the
  // delete command is the only text published.
  void cancel_in_the_install_question_deletes_the_download() {
    BoxAnswerer answerer;
    answerer.queue("Cancel");
    on_ota_message(progress(8, 8));
    QCOMPARE(publisher.texts_on(kFota), std::vector<std::string>{kDelete});
  }

  void completion_while_a_box_is_open_sends_nothing() {
    CheckForUpdate();
    BoxAnswerer answerer;
    // Delivers the completion from inside the open "No Internet Connection" box. On its own, 8 of
    // 8 would open the install question; here no second box appears, and neither install nor
    // delete is sent.
    answerer.on_box = [](const SeenBox&) { on_ota_message(progress(8, 8)); };
    fire(_ota_check_timer());
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(publisher.texts_on(kFota), std::vector<std::string>{kCheck});
  }

  // Cancelling the stall box publishes nothing itself. After it, 4 of 8 doesn't bring the dialog
  // back, but 8 of 8 still asks to install, and the delete command comes from cancelling that
  // second box.
  void stall_cancel_ignores_progress_but_not_completion() {
    start_download(window.get(), &ui, &publisher);
    BoxAnswerer answerer;
    answerer.queue("Cancel");
    fire(_progress_timer());
    QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Download Stalled"));
    QCOMPARE(answerer.seen.at(0).text, QStringLiteral("No response received from the server.\n\n"
                                                      "Would you like to retry the download?"));
    QCOMPARE(answerer.seen.at(0).buttons, (QStringList{"Retry", "Cancel"}));
    QVERIFY(!_progress_dialog());
    on_ota_message(progress(4, 8));
    QVERIFY(!_progress_dialog() && !_progress_timer());
    answerer.queue("Cancel");
    on_ota_message(progress(8, 8));
    QCOMPARE(answerer.seen.size(), size_t(2));
    QCOMPARE(answerer.seen.at(1).title, QStringLiteral("Update Ready"));
    QCOMPARE(publisher.texts_on(kFota), (std::vector<std::string>{kDownload, kDelete}));
  }

  void stall_retry_downloads_again() {
    start_download(window.get(), &ui, &publisher);
    BoxAnswerer answerer;
    answerer.queue("Retry");
    fire(_progress_timer());
    // The first command is from start_download, the second from Retry.
    QCOMPARE(publisher.texts_on(kFota), (std::vector<std::string>{kDownload, kDownload}));
    QVERIFY(_progress_dialog() && _progress_timer()->isActive());
  }

  void download_failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("303") << 303 << "Download Failed"
                         << "An error occurred while downloading the update.\nPlease check your internet "
                            "connection and try again.\n\nError code: 303";
    QTest::newRow("304") << 304 << "No Internet Connection"
                         << "Could not connect to the update server.\nPlease check your internet "
                            "connection and try again.\n\nError code: 304";
    QTest::newRow("305 names the code twice")
        << 305 << "Server Error"
        << "The update server is currently unavailable.\nPlease contact the manufacturer. error code: 305"
           "\n\nError code: 305";
    // Other statuses get a general text without the code.
    QTest::newRow("other") << 201 << "Update Failed" << "Error while downloading update.";
  }
  void download_failures() {
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, text);
    start_download(window.get(), &ui, &publisher);
    BoxAnswerer answerer;
    // The amounts are valid progress, 1 of 8, but the failure status decides and the bar is not
    // updated but closed.
    on_ota_message(reply(2, status, {{"dw_per", 1}, {"total_dw", 8}}));
    QCOMPARE(answerer.seen.size(), size_t(1));
    QCOMPARE(answerer.seen[0].title, title);
    QCOMPARE(answerer.seen[0].text, text);
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
    QVERIFY(!_progress_dialog() && !_progress_timer());
  }

  // Status 200 means the install has begun, not ended: the dialog gives way to an overlay with a
  // 60 second limit. A later 401 takes that overlay down and reports the failure.
  void install_replies() {
    start_download(window.get(), &ui, &publisher);
    on_ota_message(reply(3, 200));
    QVERIFY(!_progress_dialog() && !_progress_timer());
    QCOMPARE(overlay_text(), QStringLiteral("Installing update... Do not turn off the device.\n\n"
                                            " Device may restart during installation. (s)"));
    QCOMPARE(settings_wait()._loading_timer->interval(), 60000);
    BoxAnswerer answerer;
    on_ota_message(reply(3, 401));
    QVERIFY(!settings_wait().loading_active);
    QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Installation Failed"));
    QCOMPARE(answerer.seen.at(0).text,
             QStringLiteral("An error occurred during installation.\nPlease try again."));
  }

  void cancel_replies() {
    // Used here only to put an overlay up, so that the two replies can be told apart: 201 leaves
    // it, 200 hides it.
    CheckForUpdate();
    BoxAnswerer answerer;
    on_ota_message(reply(4, 201));
    QVERIFY(settings_wait().loading_active);  // not touched
    QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Cancellation Failed"));
    QCOMPARE(answerer.seen.at(0).text,
             QStringLiteral("An error occurred while cancelling the installation.\nPlease try again."));
    on_ota_message(reply(4, 200));
    QVERIFY(!settings_wait().loading_active);
  }

 private:
  // Owns the widgets that ui points to, so replacing it leaves an old form dangling.
  std::unique_ptr<QWidget> window;
  Ui_Form ui;
  RecordingPublisher publisher;
};

// Supplies main with a QApplication, which widgets need. The moc include has to follow because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestUpdateFlow)
#include "test_update_flow.moc"
