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
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <regex>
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

bool has_line(const std::string& text, const std::regex& line) {
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);)
    if (std::regex_match(l, line)) return true;
  return false;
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

  const std::regex stamp_name_agent(R"(\d\d:\d\d:\d\d\.\d\d\d obd-agent +.*OBD2_INFO : Detected ECU with 11-bit mode\.)");
  EXPECT_TRUE(has_line(run.output(), stamp_name_agent)) << "terminal lines carry a time stamp and the name";
  const std::string agent_log = read_file(run_dir + "/logs/obd-agent.log");
  EXPECT_TRUE(has_line(agent_log, std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d .*OBD2_INFO : Detected ECU with 11-bit mode\.)")))
      << agent_log;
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
  std::smatch found;
  const std::string out = run.output();
  ASSERT_TRUE(std::regex_search(out, found, std::regex(R"(VNC: the panel on 127\.0\.0\.1 port (\d+); the password is in (\S+):)")));
  const int port = std::stoi(found[1]);
  const std::string secret = found[2];
  EXPECT_EQ(secret, run_dir + "/vnc/password");
  struct stat st;
  ASSERT_EQ(stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GE(st.st_size, 8);
  ASSERT_TRUE(std::regex_search(out, found, std::regex(R"(on display :(\d+);)")));
  const std::string lock = "/tmp/.X" + std::string(found[1]) + "-lock";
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
