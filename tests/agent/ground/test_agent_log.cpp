#include "agent/ground/agent_log.h"

#include "tests/common/child_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

struct priority_case {
  const char* line;
  int stream_default;
  int priority;
};

class LinePriority : public ::testing::TestWithParam<priority_case> {};

TEST_P(LinePriority, FollowsTheAreaPrefix) {
  const priority_case& c = GetParam();
  EXPECT_EQ(log_priority_of(c.line, strlen(c.line), c.stream_default), c.priority) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, LinePriority,
    ::testing::Values(
        priority_case{"MAIN_ERROR : Error while creating threads --> EXITING FROM MAIN.\n", 5, 3},
        priority_case{"OBD2_ERROR : CAN SETUP FAILED.\n", 5, 3},
        priority_case{"OBD2_ERROR: Output buffer is NULL\n", 5, 3},
        priority_case{"INTR_MQTT_ERROR : MQTT_INIT failed.\n", 5, 3},
        priority_case{"MQTT_ERROR : Unknown TYP value: 3\n", 5, 3},
        priority_case{"DO_ERROR: Failed to parse packet\n", 5, 3},
        priority_case{"OBD2 ERROR: select() failed: Bad file descriptor\n", 3, 3},
        priority_case{"OBD2 WARN: frame from 0x7E9 dropped: not from the ECU asked\n", 5, 4},
        priority_case{"OBD2_INFO : Detected ECU with 11-bit mode.\n", 5, 6},
        priority_case{"INTR_MQTT_INFO : successfully Subscribed topics\n", 5, 6},
        priority_case{"INTER_MQTT_INFO :::: Payload [x] Len[1]\n", 5, 6},
        priority_case{"DO_INFO : PACKET : {}\n", 5, 6},
        priority_case{"[DEBUG] TYP=1, CMD=4\n", 5, 7},
        priority_case{"OBD2: ECU 0x7E8 response pending (NRC=0x78) [1]\n", 5, 5},
        priority_case{"=== CAN Config ===\n", 5, 5},
        priority_case{"\n", 5, 5},
        priority_case{"", 5, 5},
        // Only the prefix counts, not what the line says after it.
        priority_case{"Sensor 1: ERROR_COUNT\n", 5, 5},
        priority_case{"DTC 2: WARNING_LAMP\n", 5, 5},
        priority_case{"a line without a colon early on that says ERROR: later\n", 5, 5},
        priority_case{"OBD2_INFO : ECU 0x7E8\nOBD2_ERROR : next line\n", 5, 6},
        // Standard error's own lines are system calls that failed.
        priority_case{"CAN read failed: Network is down\n", 3, 3},
        priority_case{"CAN interface commands too long, none run\n", 3, 3}));

using child_output::stream_of;

class TempFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int& fd : fds_) {
      char name[] = "/tmp/agent_log_XXXXXX";
      fd = mkstemp(name);
      ASSERT_GE(fd, 0);
      unlink(name);
    }
  }
  void TearDown() override {
    for (int fd : fds_) close(fd);
  }
  int fds_[2] = {-1, -1};
};

TEST_F(TempFiles, JournalStreamMatchesOnlyItsOwnFile) {
  const std::string mine = stream_of(fds_[0]);
  EXPECT_EQ(journal_stream_matches(mine.c_str(), fds_[0]), 1);
  EXPECT_EQ(journal_stream_matches(mine.c_str(), fds_[1]), 0) << "another file";
  EXPECT_EQ(journal_stream_matches(mine.c_str(), -1), 0) << "no file";
  struct stat status;
  ASSERT_EQ(fstat(fds_[0], &status), 0);
  const std::string dev = std::to_string(static_cast<unsigned long long>(status.st_dev));
  const std::string ino = std::to_string(static_cast<unsigned long long>(status.st_ino));
  for (const std::string& broken :
       {std::string(), dev, dev + ":", ":" + ino, dev + ":" + ino + "x", dev + ":" + ino + ":1",
        " " + dev + ":" + ino, "-" + dev + ":" + ino, dev + ":-" + ino, ino + ":" + dev,
        std::string("99999999999999999999999:1")})
    EXPECT_EQ(journal_stream_matches(broken.c_str(), fds_[0]), 0) << '"' << broken << '"';
  EXPECT_EQ(journal_stream_matches(nullptr, fds_[0]), 0);
}

TEST(DebugSetting, OnlyOneTurnsDebugLinesOn) {
  EXPECT_EQ(debug_setting_of(nullptr), 0);
  EXPECT_EQ(debug_setting_of(""), 0);
  EXPECT_EQ(debug_setting_of("0"), 0);
  EXPECT_EQ(debug_setting_of("1"), 1);
  for (const char* unknown : {"yes", "true", "2", "01", "1 ", "on"})
    EXPECT_EQ(debug_setting_of(unknown), -1) << unknown;
}

// The lines of an agent's live pass, printed the way the agent prints them.
void print_some_lines() {
  printf("OBD2_INFO : Detected ECU with 11-bit mode.\n");
  log_debug("response : \n[ 03 ] [ 41 ] [ 0d ] \n\n");
  printf("pid count : %d\n", 3);
  printf("OBD2 WARN: ");  // one line in pieces
  printf("2 frames from before the request dropped\n");
  fprintf(stderr, "CAN read failed: Network is down\n");
  printf("MAIN_ERROR : last\n");
}

TEST(AgentLog, OutsideTheJournalLinesAreUnchangedAndDebugLinesOff) {
  child_output::result out = child_output::run([](const std::string&) {
    unsetenv("JOURNAL_STREAM");
    unsetenv("OBD_AGENT_DEBUG");
    agent_log_setup();
    if (agent_log_debug_on()) _exit(3);
    print_some_lines();
  });
  EXPECT_TRUE(out.ended_well);
  EXPECT_EQ(out.text,
            "OBD2_INFO : Detected ECU with 11-bit mode.\n"
            "pid count : 3\n"
            "OBD2 WARN: 2 frames from before the request dropped\n"
            "CAN read failed: Network is down\n"
            "MAIN_ERROR : last\n");
}

TEST(AgentLog, TheSettingTurnsDebugLinesOn) {
  child_output::result out = child_output::run([](const std::string&) {
    unsetenv("JOURNAL_STREAM");
    setenv("OBD_AGENT_DEBUG", "1", 1);
    agent_log_setup();
    print_some_lines();
  });
  EXPECT_TRUE(out.ended_well);
  EXPECT_EQ(out.text,
            "OBD2_INFO : Detected ECU with 11-bit mode.\n"
            "response : \n[ 03 ] [ 41 ] [ 0d ] \n\n"
            "pid count : 3\n"
            "OBD2 WARN: 2 frames from before the request dropped\n"
            "CAN read failed: Network is down\n"
            "MAIN_ERROR : last\n");
}

TEST(AgentLog, AnUnknownSettingIsSaidAndKeepsDebugLinesOff) {
  child_output::result out = child_output::run([](const std::string&) {
    unsetenv("JOURNAL_STREAM");
    setenv("OBD_AGENT_DEBUG", "yes", 1);
    agent_log_setup();
    if (agent_log_debug_on()) _exit(3);
    log_debug("never\n");
  });
  EXPECT_TRUE(out.ended_well);
  EXPECT_EQ(out.text, "MAIN_ERROR : OBD_AGENT_DEBUG=\"yes\" is neither 0 nor 1, debug lines stay off\n");
}

TEST(AgentLog, InTheJournalEveryLineCarriesItsPriority) {
  child_output::result out = child_output::run([](const std::string& pipe_stream) {
    setenv("JOURNAL_STREAM", pipe_stream.c_str(), 1);
    setenv("OBD_AGENT_DEBUG", "1", 1);
    agent_log_setup();
    print_some_lines();
  });
  EXPECT_TRUE(out.ended_well);
  EXPECT_EQ(out.text,
            "<6>OBD2_INFO : Detected ECU with 11-bit mode.\n"
            "<7>response : \n<7>[ 03 ] [ 41 ] [ 0d ] \n<7>\n"
            "<5>pid count : 3\n"
            "<4>OBD2 WARN: 2 frames from before the request dropped\n"
            "<3>CAN read failed: Network is down\n"
            "<3>MAIN_ERROR : last\n");
}

// JOURNAL_STREAM is inherited: a process whose output was redirected
// elsewhere prints as on a terminal.
TEST(AgentLog, AJournalStreamOfAnotherFileChangesNothing) {
  child_output::result out = child_output::run([](const std::string&) {
    setenv("JOURNAL_STREAM", "1:1", 1);
    unsetenv("OBD_AGENT_DEBUG");
    agent_log_setup();
    print_some_lines();
  });
  EXPECT_TRUE(out.ended_well);
  EXPECT_EQ(out.text.find('<'), std::string::npos) << out.text;
  EXPECT_EQ(out.text.find("response : "), std::string::npos) << out.text;
}

// A stream's writes cut lines anywhere: the prefix goes where a line begins.
TEST(PriorityStream, PrefixesLinesWrittenInPieces) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* stream = open_priority_stream(fds[1], LOG_PRIORITY_NOTICE);
  ASSERT_NE(stream, nullptr);
  setvbuf(stream, nullptr, _IONBF, 0);
  fputs("OBD2_ERR", stream);
  fputs("OR : split prefix\nOBD2_INFO : two ", stream);
  fputs("pieces\n\nOBD2 WARN: last\n", stream);
  std::string long_line(10000, 'x');
  fputs((long_line + "\n").c_str(), stream);
  fclose(stream);
  close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  // A prefix cut before its colon is read from what had arrived ("OBD2_ERR").
  EXPECT_EQ(text, "<5>OBD2_ERROR : split prefix\n<6>OBD2_INFO : two pieces\n<5>\n<4>OBD2 WARN: last\n<5>" +
                      long_line + "\n");
}

}  // namespace
