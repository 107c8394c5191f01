// provision-login as a technician runs it: usage, refusals that write
// nothing, and the password asked twice at a terminal.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QtTest>
#include <chrono>
#include <filesystem>

#include "panel_test_support.h"

using namespace panel_test;

namespace {

// Passed to the tool as its last operand; it must lead to the same file as
// config_file("log.json"), which the tests read.
const QString kLogPath = QStringLiteral("/opt/quarn/configs/log.json");

// exit_code stays -1 when the tool did not start or did not finish in time; a tool that exits by
// itself reports 0 to 255, so the two cannot be mixed up.
struct Run {
  int exit_code = -1;
  QString out;
  QString err;
};

// The input comes through a pipe and not a terminal, so the password is read once: a single line
// is enough for a run that ends with 0.
Run run_with_input(const QStringList& args, const QByteArray& input) {
  QProcess tool;
  tool.start(QStringLiteral(PROVISION_LOGIN), args);
  Run run;
  if (!tool.waitForStarted()) return run;
  tool.write(input);
  // Closing the channel is what tells the tool that no more input comes; the row without any
  // password depends on it.
  tool.closeWriteChannel();
  if (!tool.waitForFinished()) return run;
  run.exit_code = tool.exitCode();
  run.out = QString::fromUtf8(tool.readAllStandardOutput());
  run.err = QString::fromUtf8(tool.readAllStandardError());
  return run;
}

// Reads from the terminal's master side until `text` has appeared in
// `seen` (or, with an empty text, until the tool has closed it); false when
// nothing comes for 10 s.
bool read_until(int master, std::string& seen, const std::string& text) {
  // `seen` is searched before each wait, so a prompt that arrived together with earlier output is
  // found without another read.
  for (;;) {
    if (!text.empty() && seen.find(text) != std::string::npos) return true;
    // The 10 s start again with every piece of output; they bound the silence and not the whole
    // run.
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) return false;
    char buffer[256];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    // The end of the output is the wanted result only for an empty text. With a prompt still
    // awaited it means that the tool stopped before asking.
    if (n <= 0) return text.empty();  // EIO once the tool has exited
    seen.append(buffer, static_cast<size_t>(n));
  }
}

// Runs the tool on a terminal of its own and answers each password prompt
// once it shows; the exit code, or -1 when a prompt never came.
int run_at_terminal(const std::vector<std::string>& answers, std::string& transcript) {
  // forkpty() makes the new terminal the child's controlling terminal and its input, output and
  // error, so the tool finds a real terminal and the transcript also holds its error messages.
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return -1;
  if (child == 0) {
    const std::string path = kLogPath.toStdString();
    ::execl(PROVISION_LOGIN, PROVISION_LOGIN, "tech", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Neither prompt is contained in the other, so the first one, still in the transcript, cannot be
  // taken for the second. There are two prompts, so `answers` may hold at most two entries.
  const char* const prompts[] = {"Password: ", "Password again: "};
  bool prompted = true;
  for (size_t i = 0; i < answers.size() && prompted; ++i) {
    prompted = read_until(master, transcript, prompts[i]);
    // The line is sent only after its prompt has shown. Sent earlier, it could be echoed by the
    // terminal before the tool has turned the echo off, and the test looks for just such an echo.
    const std::string line = answers[i] + "\n";
    if (prompted) prompted = ::write(master, line.data(), line.size()) == ssize_t(line.size());
  }
  // Reads on until the tool has closed the terminal, so that its last message is in the
  // transcript. Closing the master before that would hang up the terminal under the running tool.
  read_until(master, transcript, std::string());
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A tool ended by a signal has no exit code and also gives -1.
  return prompted && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class TestProvisionLogin : public QObject {
  Q_OBJECT

 private slots:
  // The folder starts empty, without even a log.json, so a folder that is empty afterwards proves
  // that the tool wrote nothing.
  void init() { clear_config_dir(); }

  void help_prints_usage_and_writes_nothing_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{"--help"};
    // --help wins even after a user name, where the tool would otherwise go on to read the
    // password that the test supplies.
    QTest::newRow("after a user name") << QStringList{"admin", "--help"};
  }
  void help_prints_usage_and_writes_nothing() {
    QFETCH(QStringList, args);
    const Run run = run_with_input(args, "Long pass phrase\n");
    QCOMPARE(run.exit_code, 0);
    QVERIFY(run.out.startsWith(QStringLiteral("Usage: provision-login [OPTION]... USER [LOG_JSON]\n")));
    QVERIFY(run.out.contains(QStringLiteral("asked twice")));
    QVERIFY(config_dir_names().empty());
  }

  // Status 2 stands for wrong arguments and for characters that cannot be typed, status 1 for an
  // empty or absent password. The argument rows still supply a password, so that only the
  // arguments can be the reason.
  void refusals_write_nothing_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no user") << QStringList{} << QByteArray("pw\n") << 2 << "missing argument";
    QTest::newRow("empty user") << QStringList{"", kLogPath} << QByteArray("pw\n") << 2 << "user name";
    QTest::newRow("user of spaces") << QStringList{"  ", kLogPath} << QByteArray("pw\n") << 2 << "user name";
    QTest::newRow("empty password") << QStringList{"admin", kLogPath} << QByteArray("\n") << 1 << "password";
    QTest::newRow("no password at all") << QStringList{"admin", kLogPath} << QByteArray() << 1 << "password";
    QTest::newRow("unknown option") << QStringList{"--force", "admin"} << QByteArray("pw\n") << 2 << "unknown option '--force'";
    QTest::newRow("too many operands") << QStringList{"admin", kLogPath, "x"} << QByteArray("pw\n") << 2
                                       << "unexpected argument 'x'";
    QTest::newRow("-h is no option") << QStringList{"-h"} << QByteArray("pw\n") << 2 << "unknown option '-h'";
    // What the panel's keyboard cannot type: anything outside 0x20 to 0x7E.
    const QString password_untypeable = "the password has a character the panel's keyboard cannot type";
    const QString user_untypeable = "the user name has a character the panel's keyboard cannot type";
    const QStringList user = {"admin", kLogPath};
    // From here on every input contains "2027", the mark the test looks for in the error text to
    // see that no password was repeated there.
    QTest::newRow("tab in the password") << user << QByteArray("Garage\t2027\n") << 2 << password_untypeable;
    // The line ends at the \n, so the \r before it is left as the last character of the password,
    // and 0x0D lies below 0x20.
    QTest::newRow("line ending of a DOS file") << user << QByteArray("Garage-2027\r\n") << 2 << password_untypeable;
    QTest::newRow("escape") << user << QByteArray("Garage\x1b-2027\n") << 2 << password_untypeable;
    // The length is given because a QByteArray made from a plain C string would stop at the NUL: 6
    // letters, the NUL, 5 characters and the line end make 13.
    QTest::newRow("NUL") << user << QByteArray("Garage\0-2027\n", 13) << 2 << password_untypeable;
    QTest::newRow("DEL") << user << QByteArray("Garage\x7f-2027\n") << 2 << password_untypeable;
    // Two UTF-8 bytes here and one Latin-1 byte in the next row: both lie above 0x7E, so both get
    // the same answer whether or not the input is valid UTF-8.
    QTest::newRow("letter outside ASCII") << user << QByteArray("Gar\xc3\xa4ge-2027\n") << 2
                                          << password_untypeable;
    QTest::newRow("Latin-1 byte") << user << QByteArray("Gar\xe4ge-2027\n") << 2 << password_untypeable;
    QTest::newRow("user name outside ASCII") << QStringList{QStringLiteral("t\u00e9ch"), kLogPath}
                                             << QByteArray("Garage-2027\n") << 2 << user_untypeable;
    QTest::newRow("tab in the user name") << QStringList{"te\tch", kLogPath} << QByteArray("Garage-2027\n") << 2
                                          << user_untypeable;
  }
  void refusals_write_nothing() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exit_code);
    QFETCH(QString, reason);
    const Run run = run_with_input(args, input);
    QCOMPARE(run.exit_code, exit_code);
    // The error text is printed when the check fails, as the exit code alone would not tell which
    // reason was given.
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QVERIFY(config_dir_names().empty());
    // A reason, never the password itself.
    QVERIFY2(!run.err.contains("2027"), qPrintable(run.err));
  }

  void help_names_what_can_be_typed() {
    const Run run = run_with_input({"--help"}, QByteArray());
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains(QStringLiteral("printable ASCII")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("refused with status 2")), qPrintable(run.out));
  }

  void a_user_name_may_follow_the_end_of_options() {
    // Without the "--" the leading dash would make "-tech" an unknown option, as it does for "-h".
    const Run run = run_with_input({"--", "-tech", kLogPath}, "Long pass phrase\n");
    QCOMPARE(run.exit_code, 0);
    QVERIFY(read_file(config_file("log.json")).find("\"usr\": \"-tech\"") != std::string::npos);
  }

  void a_terminal_is_asked_twice_data() {
    QTest::addColumn<QString>("again");
    QTest::addColumn<int>("exit_code");
    QTest::newRow("the same twice") << "Long pass phrase" << 0;
    // Only the case of the last letter differs, so the two entries must match exactly.
    QTest::newRow("two different") << "Long pass phrasE" << 1;
  }
  void a_terminal_is_asked_twice() {
    QFETCH(QString, again);
    QFETCH(int, exit_code);
    std::string transcript;
    QCOMPARE(run_at_terminal({"Long pass phrase", again.toStdString()}, transcript), exit_code);
    QVERIFY2(transcript.find("Password again: ") != std::string::npos, transcript.c_str());
    // Nothing typed is echoed.
    QVERIFY2(transcript.find("pass phrase") == std::string::npos, transcript.c_str());
    // The file appears only when both entries agree; init() has removed any earlier one, so it
    // cannot be left from the row before.
    QCOMPARE(std::filesystem::exists(config_file("log.json")), exit_code == 0);
    if (exit_code != 0) QVERIFY(transcript.find("the two passwords differ") != std::string::npos);
  }
};

// These tests use no widgets, but the moc file must still be included below, since the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestProvisionLogin)
#include "test_provision_login.moc"
