// The run command's start of the system from a build tree (what ./run.sh
// starts once it has built): `--vehicle two-ecus --no-panel` brings up the
// broker, the CAN stand-in, the two-ECU vehicle and obd-agent; every process's lines reach the terminal with a time
// stamp and its name, and its own log file with the time stamp.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "common/protocol.h"
#include "harness.h"
#include "obd_rig.h"

namespace {

using namespace std::chrono_literals;

std::string build_dir() {
  const std::string agent = harness::program("obd-agent");
  return agent.substr(0, agent.rfind("/bin/"));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_number(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The time stamp that starts every line of the run, a digit for each 0.
const std::string TIME_STAMP_SHAPE = "00:00:00.000 ";

bool starts_with_time_stamp(const std::string& line) {
  if (line.size() < TIME_STAMP_SHAPE.size()) return false;
  for (size_t i = 0; i < TIME_STAMP_SHAPE.size(); ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (TIME_STAMP_SHAPE[i] == '0' ? !digit : line[i] != TIME_STAMP_SHAPE[i]) return false;
  }
  return true;
}

// A line of text: the time stamp, then (when given) the program's name and
// one or more spaces, and at its end the message.
bool has_stamped_line(const std::string& text, const std::string& name, const std::string& message) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!starts_with_time_stamp(line) || line.size() < message.size() ||
        line.compare(line.size() - message.size(), message.size(), message) != 0)
      continue;
    if (name.empty() || line.compare(TIME_STAMP_SHAPE.size(), name.size() + 1, name + " ") == 0)
      return true;
  }
  return false;
}

// The text between the first `before` in text and the next `after`; empty
// when either is missing.
std::string between(const std::string& text, const std::string& before, const std::string& after) {
  size_t start = text.find(before);
  if (start == std::string::npos) return "";
  start += before.size();
  size_t end = text.find(after, start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

TEST(RunCommand, TwoEcuVehicleWithoutPanelComesUp) {
  if (harness::sanitized_build()) GTEST_SKIP() << "the run command starts the release programs";
#ifdef OBD_TARGET_EMULATOR
  GTEST_SKIP() << "the run command starts the programs of this machine";
#endif
  const std::string run_dir = harness::scenario_dir() + "/run";
  harness::process run("run-system",
                       {harness::source_path("tools/run-system.sh"), build_dir(), "--vehicle",
                        "two-ecus", "--no-panel"},
                       {"OBD_RUN_DIR=" + run_dir});
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for_line(
      "Broker, simulated vehicle 'two-ecus' and obd-agent running (no panel); Ctrl-C stops them.",
      60s));

  harness::mqtt_probe probe("run-command-probe");
  probe.subscribe(protocol::TOPIC_APP_TO_UI);
  ASSERT_TRUE(probe.connect());
  ASSERT_TRUE(probe.wait_for_payload(protocol::TOPIC_APP_TO_UI, obd_rig::status(protocol::ST_ECU), 20s))
      << "no ECU heartbeat";
  // Both ECUs of the vehicle answered the agent.
  ASSERT_TRUE(run.wait_for_line("ecu-sim: transmission answers 41 00", 20s));

  const std::string detected = "OBD2_INFO : Detected ECU with 11-bit mode.";
  EXPECT_TRUE(has_stamped_line(run.output(), "obd-agent", detected))
      << "terminal lines carry a time stamp and the name";
  const std::string agent_log = read_file(run_dir + "/logs/obd-agent.log");
  EXPECT_TRUE(has_stamped_line(agent_log, "", detected)) << agent_log;
  for (const char* name : {"mosquitto", "vcan-hub", "ecu-sim"})
    EXPECT_FALSE(read_file(run_dir + "/logs/" + name + ".log").empty()) << name;
  for (const char* name : {"diag-panel", "update-sim", "Xvfb"})
    EXPECT_FALSE(std::filesystem::exists(run_dir + "/logs/" + name + ".log")) << "no panel was asked for";
  EXPECT_NE(read_file(run_dir + "/logs/ecu-sim.log").find("engine answers 41 00"), std::string::npos);

  // Ctrl-C stops everything it started.
  ASSERT_EQ(kill(run.pid(), SIGINT), 0);
  ASSERT_TRUE(run.wait_for_exit(20s).has_value());
  EXPECT_EQ(run.count_lines("Stopped."), 1);
  EXPECT_FALSE(harness::port_accepts(protocol::BROKER_PORT));
}

// The process of this sandbox whose command name is name; -1 when none.
pid_t pid_of(const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (!is_number(pid)) continue;
    std::string comm = read_file(entry.path().string() + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return static_cast<pid_t>(std::stoi(pid));
  }
  return -1;
}

// One of the run's processes ends by itself: the run names it and how it
// ended, stops the others and fails.
struct ending_case {
  const char* process;
  int signal;
  const char* ended;  // how the run tells it
};

class RunProcessEnds : public testing::TestWithParam<ending_case> {};

TEST_P(RunProcessEnds, NamesItAndFails) {
  if (harness::sanitized_build()) GTEST_SKIP() << "the run command starts the release programs";
#ifdef OBD_TARGET_EMULATOR
  GTEST_SKIP() << "the run command starts the programs of this machine";
#endif
  const ending_case& c = GetParam();
  const std::string run_dir = harness::scenario_dir() + "/run";
  harness::process run("run-system",
                       {harness::source_path("tools/run-system.sh"), build_dir(), "--no-panel"},
                       {"OBD_RUN_DIR=" + run_dir});
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for_line("obd-agent running (no panel); Ctrl-C stops them.", 60s));
  // Every process is up and has met the others.
  ASSERT_TRUE(run.wait_for_line("OBD2_INFO : Detected ECU with 11-bit mode.", 20s));
  const pid_t victim = pid_of(c.process);
  ASSERT_GT(victim, 0) << "no " << c.process << " running";
  ASSERT_EQ(kill(victim, c.signal), 0);
  const std::optional<int> status = run.wait_for_exit(30s);
  ASSERT_TRUE(status.has_value()) << "the run goes on without " << c.process;
  ASSERT_TRUE(WIFEXITED(*status)) << run.output();
  EXPECT_EQ(WEXITSTATUS(*status), 1) << run.output();
  EXPECT_EQ(run.count_lines(std::string("tools/run-system.sh: ") + c.process + " ended " + c.ended +
                            "; stopping the others (log: " + run_dir + "/logs/" + c.process + ".log)."),
            1)
      << run.output();
  EXPECT_EQ(run.count_lines("Stopped."), 1) << run.output();
  EXPECT_FALSE(harness::port_accepts(protocol::BROKER_PORT)) << "the broker outlives the run";
  EXPECT_EQ(pid_of("obd-agent"), -1) << "the agent outlives the run";
}

INSTANTIATE_TEST_SUITE_P(
    RunCommand, RunProcessEnds,
    testing::Values(ending_case{"ecu-sim", SIGKILL, "on signal KILL (status 137)"},
                    // Asked to end, the agent ends well: the run still cannot go on.
                    ending_case{"obd-agent", SIGTERM, "with exit status 0"},
                    ending_case{"mosquitto", SIGKILL, "on signal KILL (status 137)"}),
    [](const testing::TestParamInfo<ending_case>& info) {
      std::string name;
      for (const char* c = info.param.process; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// Reads exactly n bytes within the socket's time-out.
std::string read_bytes(int fd, size_t n) {
  std::string got;
  char chunk[64];
  while (got.size() < n) {
    ssize_t r = read(fd, chunk, std::min(sizeof chunk, n - got.size()));
    if (r <= 0) break;
    got.append(chunk, static_cast<size_t>(r));
  }
  return got;
}

// The security types an RFB 3.8 server offers a new client.
std::string vnc_security_types(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval bound{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string types;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      read_bytes(fd, 12) == "RFB 003.008\n" && write(fd, "RFB 003.008\n", 12) == 12) {
    const std::string count = read_bytes(fd, 1);
    if (count.size() == 1) types = read_bytes(fd, static_cast<unsigned char>(count[0]));
  }
  close(fd);
  return types;
}

// --vnc: the panel's virtual display on loopback, behind a password of the
// run that only its user can read; stopping removes the display's lock.
TEST(RunCommand, VncServesThePanelBehindAPassword) {
  if (harness::sanitized_build()) GTEST_SKIP() << "the run command starts the release programs";
#ifdef OBD_TARGET_EMULATOR
  GTEST_SKIP() << "the run command starts the programs of this machine";
#endif
  for (const char* needed : {"/usr/bin/x11vnc", "/usr/bin/Xvfb"})
    if (access(needed, X_OK) != 0) GTEST_SKIP() << needed << " is not installed";
  if (access(harness::program("diag-panel").c_str(), X_OK) != 0) GTEST_SKIP() << "no panel in this tree";
  const std::string run_dir = harness::scenario_dir() + "/run";
  harness::process run("run-system",
                       {harness::source_path("tools/run-system.sh"), build_dir(), "--vnc"},
                       {"OBD_RUN_DIR=" + run_dir, "DISPLAY="});
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for_line("VNC: the panel on 127.0.0.1 port ", 60s));
  const std::string out = run.output();
  const std::string port_text = between(out, "VNC: the panel on 127.0.0.1 port ", "; the password is in ");
  ASSERT_TRUE(is_number(port_text)) << out;
  const int port = std::stoi(port_text);
  const std::string secret = between(out, "; the password is in ", ":");
  EXPECT_EQ(secret, run_dir + "/vnc/password");
  struct stat st;
  ASSERT_EQ(stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GE(st.st_size, 8);
  const std::string display = between(out, "on display :", ";");
  ASSERT_TRUE(is_number(display)) << out;
  const std::string lock = "/tmp/.X" + display + "-lock";
  EXPECT_EQ(access(lock.c_str(), F_OK), 0);

  const std::string types = vnc_security_types(port);
  EXPECT_NE(types.find('\x02'), std::string::npos) << "no VNC password authentication offered";
  EXPECT_EQ(types.find('\x01'), std::string::npos) << "a client gets in without the password";

  // Stopped as Ctrl-C or systemd would: the run ends its programs, waiting
  // for each, which takes a while on a loaded machine.
  ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
  ASSERT_TRUE(run.wait_for_exit(60s).has_value()) << "the run did not end on SIGTERM";
  EXPECT_NE(access(lock.c_str(), F_OK), 0) << lock << " left behind";
  EXPECT_NE(access(secret.c_str(), F_OK), 0) << "the password outlives the run";
}

// Command lines ./run.sh refuses before it installs or builds anything.
struct refused_run {
  std::vector<std::string> options;
  int status;
  const char* says;
};

class RunRefuses : public testing::TestWithParam<refused_run> {};

TEST_P(RunRefuses, BeforeBuildingAnything) {
  std::vector<std::string> argv = {harness::source_path("run.sh")};
  for (const std::string& o : GetParam().options) argv.push_back(o);
  harness::process run("run.sh", argv);
  ASSERT_TRUE(run.start());
  std::optional<int> status = run.wait_for_exit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), GetParam().status) << run.output();
  EXPECT_EQ(run.count_lines(GetParam().says), 1) << run.output();
  EXPECT_EQ(run.count_lines("Built target"), 0) << run.output();
}

INSTANTIATE_TEST_SUITE_P(
    RunCommand, RunRefuses,
    testing::Values(
        refused_run{{"--vehicle", "no-such-car"}, 2, "./run.sh: no vehicle 'no-such-car' (there are: "},
        refused_run{{"--vehicle", "../../etc/passwd"}, 2, "./run.sh: no vehicle '../../etc/passwd'"},
        refused_run{{"--vehicle"}, 2, "./run.sh: option '--vehicle' needs a value"},
        refused_run{{"--vnc", "--no-panel"}, 2, "./run.sh: --vnc serves the panel: it excludes --no-panel"},
        refused_run{{"--can", "can0", "--vehicle", "demo"}, 2, "./run.sh: --vehicle and --can exclude each other"},
        refused_run{{"--can", "a/b"}, 2, "./run.sh: 'a/b' is not an interface name"},
        // The sandbox's network namespace has no CAN interface, only lo.
        refused_run{{"--can", "can0"}, 1, "./run.sh: there is no network interface can0."},
        refused_run{{"--can", "lo"}, 1, "./run.sh: lo is not a CAN interface."}));

// Every vehicle the run command offers: what the agent finds in it.
struct vehicle_case {
  const char* name;
  const char* agent_line;  // a line of the agent's log that shows the vehicle was met
  bool answers;            // an ECU answers: "ECU" heartbeats, else "NOECU"
};

class RunVehicle : public testing::TestWithParam<vehicle_case> {};

TEST_P(RunVehicle, ComesUpAsItsScenarioSays) {
  if (harness::sanitized_build()) GTEST_SKIP() << "the run command starts the release programs";
#ifdef OBD_TARGET_EMULATOR
  GTEST_SKIP() << "the run command starts the programs of this machine";
#endif
  const vehicle_case& v = GetParam();
  harness::process run("run-system",
                       {harness::source_path("tools/run-system.sh"), build_dir(), "--vehicle", v.name,
                        "--no-panel"},
                       {"OBD_RUN_DIR=" + harness::scenario_dir() + "/run"});
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for_line(std::string("Broker, simulated vehicle '") + v.name +
                                    "' and obd-agent running (no panel); Ctrl-C stops them.",
                                60s));
  harness::mqtt_probe probe("run-vehicle-probe");
  probe.subscribe(protocol::TOPIC_APP_TO_UI);
  ASSERT_TRUE(probe.connect());
  const std::string heartbeat =
      v.answers ? obd_rig::status(protocol::ST_ECU) : obd_rig::noecu();
  EXPECT_TRUE(probe.wait_for_payload(protocol::TOPIC_APP_TO_UI, heartbeat, 20s));
  EXPECT_TRUE(run.wait_for_line(v.agent_line, 20s));
  run.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Every, RunVehicle,
    testing::Values(vehicle_case{"demo", "Detected ECU with 11-bit mode.", true},
                    vehicle_case{"two-ecus", "Detected ECU with 11-bit mode.", true},
                    vehicle_case{"29-bit", "Detected ECU with 29-bit mode.", true},
                    vehicle_case{"mil", "Detected ECU with 11-bit mode.", true},
                    vehicle_case{"no-ecu", "OBD2_ERROR : ECU MODE DETECTION FAILED. Retrying...", false}),
    [](const testing::TestParamInfo<vehicle_case>& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace
