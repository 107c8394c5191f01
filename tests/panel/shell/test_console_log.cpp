// The panel's console log: quiet by default, debug lines behind
// DIAG_PANEL_DEBUG=1, and sd-daemon priorities where standard output is the
// journal. Each case runs in a child process, since the setup is read once
// per process.
#include <QtTest>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "panel/base/console_log.h"
#include "tests/common/child_output.h"

namespace {

using child_output::run;

// The lines of a live page, written the ways the panel writes them.
void write_some_lines() {
  // The lines go out through log_line, log_debug_line, debug_out and bare std::cout in turn. The
  // journal rows expect a priority on the std::cout lines too, so the setup has to act on the
  // stream itself and not only in the helpers.
  log_line("[MQTT] Connected successfully to broker!");
  // One call, three output lines: the text holds two newlines and the helper adds the last one.
  // Under the journal each of the three needs its own <7>.
  log_debug_line("[MQTT] ECU message received: {\n  \"TYP\": 1\n}");
  std::cout << "[DynamicLivePage] Sent live data request" << std::endl;
  debug_out() << "[DynamicLivePage] Live data updated from broker" << std::endl;
  // The second newline makes an empty line, which still gets a prefix in the journal: "<7>Load
  // Live Page Is Called--->\n<7>\n".
  debug_out() << "Load Live Page Is Called--->\n\n" << std::flush;
  std::cout << "[DynamicDTCPage] ❌ Invalid ECU status (FI)" << std::endl;
  // Three insertions form one line, so the prefix may come only once, before "in", and not before
  // "2" or " pieces".
  std::cout << "in " << 2 << " pieces\n";
  log_line("[SettingsPage] ⚠️ Cleanup of old loader failed: gone");
}

void set_env(const char* name, const char* value) {
  // Null removes the variable, which is a different case from setting it to "". The 1 passed to
  // setenv overwrites a value inherited from whoever started the test.
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

}  // namespace

class TestConsoleLog : public QObject {
  Q_OBJECT

 private slots:
  void output_by_setting_data();
  void output_by_setting();
  void priority_of_a_line_data();
  void priority_of_a_line();
  void unknown_setting_is_said();
  void lines_of_two_threads_stay_whole();
};

void TestConsoleLog::output_by_setting_data() {
  // Unset needs a marker of its own because the empty text is itself one of the settings tried.
  QTest::addColumn<QString>("debug");     // DIAG_PANEL_DEBUG, "-" for unset
  QTest::addColumn<bool>("journal");      // JOURNAL_STREAM names the pipe
  QTest::addColumn<QString>("expected");
  const QString normal_only = QStringLiteral(
      "[MQTT] Connected successfully to broker!\n"
      "[DynamicLivePage] Sent live data request\n"
      "[DynamicDTCPage] ❌ Invalid ECU status (FI)\n"
      "in 2 pieces\n"
      "[SettingsPage] ⚠️ Cleanup of old loader failed: gone\n");
  QTest::newRow("default") << "-" << false << normal_only;
  QTest::newRow("0") << "0" << false << normal_only;
  QTest::newRow("empty") << "" << false << normal_only;
  QTest::newRow("1") << "1" << false
                     << QStringLiteral(
                            "[MQTT] Connected successfully to broker!\n"
                            "[MQTT] ECU message received: {\n  \"TYP\": 1\n}\n"
                            "[DynamicLivePage] Sent live data request\n"
                            "[DynamicLivePage] Live data updated from broker\n"
                            "Load Live Page Is Called--->\n\n"
                            "[DynamicDTCPage] ❌ Invalid ECU status (FI)\n"
                            "in 2 pieces\n"
                            "[SettingsPage] ⚠️ Cleanup of old loader failed: gone\n");
  // The line with the warning sign also contains "failed", yet it is expected as <4> and not <3>:
  // the sign outranks the word.
  QTest::newRow("journal") << "-" << true
                           << QStringLiteral(
                                  "<5>[MQTT] Connected successfully to broker!\n"
                                  "<5>[DynamicLivePage] Sent live data request\n"
                                  "<3>[DynamicDTCPage] ❌ Invalid ECU status (FI)\n"
                                  "<5>in 2 pieces\n"
                                  "<4>[SettingsPage] ⚠️ Cleanup of old loader failed: gone\n");
  // A text of several lines carries the prefix on each of them.
  QTest::newRow("journal, 1") << "1" << true
                              << QStringLiteral(
                                     "<5>[MQTT] Connected successfully to broker!\n"
                                     "<7>[MQTT] ECU message received: {\n<7>  \"TYP\": 1\n<7>}\n"
                                     "<5>[DynamicLivePage] Sent live data request\n"
                                     "<7>[DynamicLivePage] Live data updated from broker\n"
                                     "<7>Load Live Page Is Called--->\n<7>\n"
                                     "<3>[DynamicDTCPage] ❌ Invalid ECU status (FI)\n"
                                     "<5>in 2 pieces\n"
                                     "<4>[SettingsPage] ⚠️ Cleanup of old loader failed: gone\n");
}

void TestConsoleLog::output_by_setting() {
  QFETCH(QString, debug);
  QFETCH(bool, journal);
  QFETCH(QString, expected);
  const std::string setting = debug.toStdString();
  // Both variables must be in place before console_log_setup() reads them, and the lines come last
  // so that they pass through the finished setup.
  const child_output::result out = run([&](const std::string& pipe_stream) {
    set_env("DIAG_PANEL_DEBUG", setting == "-" ? nullptr : setting.c_str());
    // systemd puts the device and inode of the journal's stream in this variable, so the value has
    // to describe the child's own output and is known only once the pipe exists. The null branch
    // also clears a value inherited from a test run under systemd.
    set_env("JOURNAL_STREAM", journal ? pipe_stream.c_str() : nullptr);
    console_log_setup();
    write_some_lines();
  });
  QVERIFY(out.ended_well);
  QCOMPARE(QString::fromStdString(out.text), expected);
}

void TestConsoleLog::priority_of_a_line_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("priority");
  QTest::newRow("error tag") << "[Error] Failed to load log.json: no file" << PANEL_PRIORITY_ERR;
  QTest::newRow("ERROR tag") << "[ERROR] Failed to write config.json: full" << PANEL_PRIORITY_ERR;
  QTest::newRow("failed") << "[MQTT] Publish failed: not connected" << PANEL_PRIORITY_ERR;
  QTest::newRow("no colon") << "[MQTT] Connection failed with code 5" << PANEL_PRIORITY_ERR;
  QTest::newRow("exception") << "[MQTT] Connect exception: refused" << PANEL_PRIORITY_ERR;
  QTest::newRow("cross") << "[SettingsPage] ❌ Failed to start loading: x" << PANEL_PRIORITY_ERR;
  QTest::newRow("plain error") << "Error loading version: SVER is not a text" << PANEL_PRIORITY_ERR;
  QTest::newRow("warning sign") << "⚠️ PDF not found for P0300" << PANEL_PRIORITY_WARNING;
  QTest::newRow("state") << "[State] DISCONNECTED → Retrying in 5 seconds..." << PANEL_PRIORITY_NOTICE;
  QTest::newRow("watch") << "[Watch] Diagnostic service not answering" << PANEL_PRIORITY_NOTICE;
  QTest::newRow("empty") << "" << PANEL_PRIORITY_NOTICE;
  // What follows the head is the message's content, not its kind.
  QTest::newRow("content") << "[Notice] Saved: error counts reset" << PANEL_PRIORITY_NOTICE;
  // "failed" stands after the first colon, inside the quoted payload. A search of the whole line
  // would wrongly make this an error.
  QTest::newRow("payload") << "[MQTT] OTA message received: {\"msg\": \"failed\"}" << PANEL_PRIORITY_NOTICE;
  // No colon ends the head here, and ERROR begins only at offset 68, so the search must also stop
  // by distance.
  QTest::newRow("far") << "[DynamicLivePage] Plot of a sensor whose rather long name ends with ERROR"
                       << PANEL_PRIORITY_NOTICE;
}

void TestConsoleLog::priority_of_a_line() {
  QFETCH(QString, line);
  QFETCH(int, priority);
  QCOMPARE(console_priority_of(line.toStdString()), priority);
}

void TestConsoleLog::unknown_setting_is_said() {
  const child_output::result out = run([](const std::string&) {
    set_env("DIAG_PANEL_DEBUG", "yes");
    set_env("JOURNAL_STREAM", nullptr);
    console_log_setup();
    // A Qt check here would record its failure in the child alone, so a wrong answer leaves as
    // exit status 3 instead. _exit runs no exit handlers and no static destructors.
    if (console_log_debug_on()) _exit(3);
    log_debug_line("never");
  });
  QVERIFY(out.ended_well);
  QCOMPARE(QString::fromStdString(out.text),
           QStringLiteral("[Main] Error: DIAG_PANEL_DEBUG=\"yes\" is neither 0 nor 1, debug lines stay off\n"));
}

// The GUI thread and the MQTT network thread write at once.
void TestConsoleLog::lines_of_two_threads_stay_whole() {
  constexpr int kLines = 500;
  const child_output::result out = run([](const std::string&) {
    set_env("DIAG_PANEL_DEBUG", nullptr);
    set_env("JOURNAL_STREAM", nullptr);
    console_log_setup();
    auto writer = [](const char* who) {
      // Each line is five insertions and an endl, which leaves gaps where the other thread's text
      // could slip in.
      for (int i = 0; i < kLines; ++i) std::cout << "[" << who << "] line " << i << " of it" << std::endl;
    };
    std::thread other(writer, "B");
    writer("A");
    // Destroying a thread that is still joinable ends the process, and B's last lines must be out
    // before the child finishes.
    other.join();
  });
  QVERIFY(out.ended_well);
  int a = 0, b = 0;
  size_t at = 0;
  while (at < out.text.size()) {
    const size_t end = out.text.find('\n', at);
    // Also keeps the loop finite: npos + 1 wraps to 0 and would start the scan over.
    QVERIFY(end != std::string::npos);
    const std::string line = out.text.substr(at, end - at);
    const bool starts = line.rfind("[A] line ", 0) == 0 || line.rfind("[B] line ", 0) == 0;
    const bool whole = starts && line.find(" of it") == line.size() - 6 && line.find('[', 1) == std::string::npos;
    QVERIFY2(whole, line.c_str());
    (line[1] == 'A' ? a : b)++;
    at = end + 1;
  }
  QCOMPARE(a, kLines);
  QCOMPARE(b, kLines);
}

QTEST_APPLESS_MAIN(TestConsoleLog)
#include "test_console_log.moc"
