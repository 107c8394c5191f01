/*
 * Exercises the wait laid over a settings page: S_show_loading disables the page and the sidebar
 * and starts a one-second countdown and a single-shot end timer, and either that end timer or
 * S_hide_loading undoes it. The running wait is kept in settings_wait(), outside the test object,
 * so a wait left active by one test has to be ended before the next. Two tests drive the timers by
 * hand with fire, two let them run in the event loop.
 */
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "panel/pages/settings_wait.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/ui_form.h"
#include "panel_test_support.h"

using namespace panel_test;

class TestSettingsWait : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ui = Ui_Form{};
    window = std::make_unique<QWidget>();
    ui.setupUi(window.get());
  }
  // Ends what a test left running before init replaces the window, and the page and sidebar
  // widgets with it. Passing page_6 also serves a wait on page_5, since the page that waits is the
  // one enabled again.
  void cleanup() {
    if (settings_wait().loading_active) S_hide_loading(ui.page_6, &ui);
  }

  void a_wait_locks_the_sidebar_and_the_page() {
    S_show_loading(ui.page_6, &ui, QStringLiteral("Saving Settings…"), 90000);
    QVERIFY(settings_wait().loading_active);
    QCOMPARE(settings_wait().loading_overlay->attached_page(), ui.page_6);
    QVERIFY(!ui.page_6->isEnabled());
    QVERIFY(!ui.listWidget->isEnabled());
    QVERIFY(!(ui.listWidget->item(0)->flags() & Qt::ItemIsEnabled));
    QVERIFY(!ui.sidebar_enabled);
    QVERIFY(!ui.btnSetting->isEnabled());
    QVERIFY(ui.btnSetting->signalsBlocked());
  }

  // With 90000 ms the text has no number until the first tick, which gives 89; 89 more ticks bring
  // it to 00, padded to two digits. One further tick only stops the countdown and leaves the text
  // alone.
  void the_countdown_reads_the_seconds_left() {
    S_show_loading(ui.page_6, &ui, QStringLiteral("Saving Settings…"), 90000);
    QLabel* text = settings_wait().loading_overlay->label;
    QTimer* countdown = settings_wait()._countdown_timer;
    QCOMPARE(text->text(), QStringLiteral("Saving Settings… (s)"));
    QCOMPARE(countdown->interval(), 1000);
    fire(countdown);
    QCOMPARE(text->text(), QStringLiteral("Saving Settings… (89s)"));
    for (int tick = 0; tick < 89; ++tick) fire(countdown);
    QCOMPARE(text->text(), QStringLiteral("Saving Settings… (00s)"));
    fire(countdown);
    QVERIFY(!countdown->isActive());
    QCOMPARE(text->text(), QStringLiteral("Saving Settings… (00s)"));
  }

  void the_end_timer_ends_the_wait_and_unlocks() {
    S_show_loading(ui.page_6, &ui, QStringLiteral("Reloading ..."), 5000);
    QPointer<LoadingWindow> overlay = settings_wait().loading_overlay;
    QTimer* end = settings_wait()._loading_timer;
    QVERIFY(end->isSingleShot());
    QCOMPARE(end->interval(), 5000);
    StdoutCapture output;
    fire(end);
    QVERIFY(output.text().find("[SettingsPage] ⏱ Auto-hidden after timeout.") != std::string::npos);
    QVERIFY(!settings_wait().loading_active);
    QVERIFY(!settings_wait().loading_overlay);
    // The state lets go of the overlay at once, but the widget itself may be destroyed later, so
    // its QPointer is polled through the event loop.
    QTRY_VERIFY(!overlay);
    QVERIFY(ui.page_6->isEnabled());
    QVERIFY(ui.listWidget->isEnabled());
    QVERIFY(ui.listWidget->item(3)->flags() & Qt::ItemIsEnabled);
    QVERIFY(ui.sidebar_enabled);
    QVERIFY(ui.btnSetting->isEnabled() && !ui.btnSetting->signalsBlocked());
  }

  void a_new_wait_replaces_the_running_one() {
    S_show_loading(ui.page_5, &ui, QStringLiteral("Checking for updates..."), 10000);
    QPointer<LoadingWindow> first = settings_wait().loading_overlay;
    S_show_loading(ui.page_6, &ui, QStringLiteral("Saving Settings…"), 90000);
    QTRY_VERIFY(!first);
    QVERIFY(ui.page_5->isEnabled());
    // The end timer must carry the second wait's 90000 ms; the first one's 10000 would cut it
    // short.
    QCOMPARE(settings_wait()._loading_timer->interval(), 90000);
    QCOMPARE(settings_wait().loading_overlay->attached_page(), ui.page_6);
  }

  void ending_from_another_page_enables_the_waiting_page() {
    S_show_loading(ui.page_5, &ui, QStringLiteral("Checking for updates..."), 10000);
    S_hide_loading(ui.page_6, &ui);
    QVERIFY(ui.page_5->isEnabled());
    QVERIFY(!settings_wait().loading_active);
  }

  // The countdown and the end run on precise timers, the countdown's last
  // tick before the end: the screen reads "00s" before the wait ends.
  void the_countdown_shows_00s_before_the_wait_ends() {
    // Texts are recorded as painted, so the window has to be on screen first.
    window->resize(1024, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    S_show_loading(ui.page_6, &ui, QStringLiteral("Reloading ..."), 3000);
    QCOMPARE(settings_wait()._countdown_timer->timerType(), Qt::PreciseTimer);
    QCOMPARE(settings_wait()._loading_timer->timerType(), Qt::PreciseTimer);
    // Set up before the polling below runs the event loop, so the opening "(s)" can be recorded.
    // Over 3000 ms the ticks then give 02, 01 and 00, the last falling due together with the end.
    PaintedTexts painted(settings_wait().loading_overlay->label);
    QTRY_VERIFY_WITH_TIMEOUT(!settings_wait().loading_active, 10000);
    QCOMPARE(painted.distinct(), (QStringList{"Reloading ... (s)", "Reloading ... (02s)",
                                              "Reloading ... (01s)", "Reloading ... (00s)"}));
  }

  void a_time_out_of_zero_ends_at_the_next_event_loop_pass() {
    S_show_loading(ui.page_5, &ui, QStringLiteral("Installing update"), 0);
    // Still active here: even a zero time-out ends through the event loop, not inside the call.
    QVERIFY(settings_wait().loading_active);
    QTRY_VERIFY(!settings_wait().loading_active);
    QVERIFY(ui.page_5->isEnabled());
  }

 private:
  std::unique_ptr<QWidget> window;
  // Points at widgets owned by window, so it is only usable as long as that window lives.
  Ui_Form ui;
};

QTEST_MAIN(TestSettingsWait)
#include "test_settings_wait.moc"
