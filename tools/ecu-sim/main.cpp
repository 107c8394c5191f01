// ecu-sim [--bus NAME | --socketcan IFACE] SCENARIO.json: a vehicle on the
// stand-in CAN bus, or on a real SocketCAN interface.
// Prints "ecu-sim: ready on NAME" once attached and one line per request it
// sees. SIGUSR1 or "vanish" on standard input takes the vehicle away,
// SIGUSR2 or "appear" brings it back, SIGHUP or "reload" rereads the scenario.
#include <linux/can/error.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "tools/ecu-sim/ecu_node.h"
#include "tools/ecu-sim/scenario.h"
#include "tools/ecu-sim/socketcan_link.h"
#include "tools/vcan/vcan_member.h"

namespace {

constexpr int ATTACH_TRIES = 100;      // with the pause below: 5 s for the bus to appear
constexpr int ATTACH_PAUSE_MS = 50;
constexpr size_t COMMAND_LINE_MAX = 256;

int g_signal_pipe[2] = {-1, -1};

void forward_signal(int number) {
  unsigned char byte = static_cast<unsigned char>(number);
  ssize_t ignored = write(g_signal_pipe[1], &byte, 1);
  (void)ignored;
}

long long monotonic_us() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

struct simulator {
  const char* path = nullptr;
  scenario current;
  std::vector<ecu_node> nodes;
  bus_link bus = {-1, 0};
  bool present = true;
  long long start_us = 0;
  size_t next_presence = 0;
  long long next_error_frame_us = -1;
  long long next_noise_us = -1;
  std::mt19937 noise_rng;
  bool running = true;
  std::string stdin_line;
  bool stdin_open = true;
};

void build_nodes(simulator& sim) {
  sim.nodes.clear();
  for (const ecu_scenario& ecu : sim.current.ecus) sim.nodes.push_back(make_node(ecu));
  sim.bus.padding = sim.current.padding;
  sim.next_presence = 0;
  sim.next_error_frame_us = sim.current.error_frame_every_ms > 0
                                ? monotonic_us() + sim.current.error_frame_every_ms * 1000
                                : -1;
  sim.next_noise_us = sim.current.noise.id != 0 ? monotonic_us() + sim.current.noise.every_ms * 1000 : -1;
  sim.noise_rng.seed(sim.current.noise.seed);
}

void set_present(simulator& sim, bool present) {
  sim.present = present;
  if (!present) {
    for (ecu_node& node : sim.nodes) forget_answers(node);
  }
  printf("ecu-sim: %s\n", present ? "present" : "absent");
}

void reload(simulator& sim) {
  scenario fresh;
  std::string error;
  if (!load_scenario(sim.path, &fresh, &error)) {
    printf("ecu-sim: reload failed: %s\n", error.c_str());
    return;
  }
  sim.current = std::move(fresh);
  build_nodes(sim);
  printf("ecu-sim: reloaded\n");
}

void obey(simulator& sim, const std::string& command) {
  if (command == "vanish") set_present(sim, false);
  else if (command == "appear") set_present(sim, true);
  else if (command == "reload") reload(sim);
  else if (command == "quit") sim.running = false;
  else if (!command.empty()) printf("ecu-sim: unknown command \"%s\"\n", command.c_str());
}

void read_commands(simulator& sim) {
  char chunk[COMMAND_LINE_MAX];
  ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
  if (got <= 0) {
    sim.stdin_open = false;  // no commands come any more; signals still work
    return;
  }
  for (ssize_t i = 0; i < got; ++i) {
    if (chunk[i] == '\n') {
      obey(sim, sim.stdin_line);
      sim.stdin_line.clear();
    } else if (sim.stdin_line.size() < COMMAND_LINE_MAX) {
      sim.stdin_line.push_back(chunk[i]);
    }
  }
}

void handle_signal(simulator& sim) {
  unsigned char number = 0;
  if (read(g_signal_pipe[0], &number, 1) != 1) return;
  if (number == SIGUSR1) set_present(sim, false);
  else if (number == SIGUSR2) set_present(sim, true);
  else if (number == SIGHUP) reload(sim);
  else sim.running = false;
}

void log_request(const can_frame& frame) {
  printf("ecu-sim: request %X", frame.can_id & CAN_EFF_MASK);
  for (int i = 0; i < frame.can_dlc && i < 8; ++i) printf(" %02X", frame.data[i]);
  printf("\n");
}

int read_bus(simulator& sim) {
  can_frame frame;
  ssize_t got = recv(sim.bus.fd, &frame, sizeof frame, 0);
  if (got <= 0) {
    printf("ecu-sim: the bus went away\n");
    return 0;
  }
  if (got != sizeof frame || (frame.can_id & CAN_ERR_FLAG)) return 1;
  for (const ecu_node& node : sim.nodes) {
    if (is_request_to(node, frame)) {
      log_request(frame);  // once, however many ECUs answer it
      break;
    }
  }
  if (!sim.present) return 1;
  long long now = monotonic_us();
  for (ecu_node& node : sim.nodes) handle_frame(node, frame, now, (now - sim.start_us) / 1000);
  return 1;
}

void send_error_frame(const simulator& sim) {
  can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = CAN_ERR_FLAG | sim.current.error_class;
  frame.can_dlc = CAN_ERR_DLC;
  vcan_send_frame(sim.bus.fd, frame);
}

bool error_frames_now(const simulator& sim) {
  switch (sim.current.error_when) {
    case error_frames_when::present: return sim.present;
    case error_frames_when::absent: return !sim.present;
    default: return true;
  }
}

// A frame a faulty node might send: random bytes, or one that looks like a
// positive answer to some PID, or a stray first or consecutive frame.
void send_noise(simulator& sim) {
  std::uniform_int_distribution<int> byte(0, 255);
  can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = sim.current.noise.id;
  frame.can_dlc = 8;
  for (uint8_t& b : frame.data) b = static_cast<uint8_t>(byte(sim.noise_rng));
  switch (byte(sim.noise_rng) % 4) {
    case 0: break;
    case 1:
      frame.data[0] = static_cast<uint8_t>(2 + byte(sim.noise_rng) % 6);
      frame.data[1] = 0x41;
      break;
    case 2: frame.data[0] = static_cast<uint8_t>(0x10 | (frame.data[0] & 0x0F)); break;
    default: frame.data[0] = static_cast<uint8_t>(0x20 | (frame.data[0] & 0x0F)); break;
  }
  vcan_send_frame(sim.bus.fd, frame);
}

void run_timers(simulator& sim) {
  long long now = monotonic_us();
  const std::vector<presence_step>& steps = sim.current.presence;
  while (sim.next_presence < steps.size() && sim.start_us + steps[sim.next_presence].at_ms * 1000 <= now)
    set_present(sim, steps[sim.next_presence++].present);
  if (sim.next_error_frame_us >= 0 && sim.next_error_frame_us <= now) {
    if (error_frames_now(sim)) send_error_frame(sim);
    sim.next_error_frame_us = now + sim.current.error_frame_every_ms * 1000;
  }
  if (sim.next_noise_us >= 0 && sim.next_noise_us <= now) {
    if (sim.present) send_noise(sim);
    sim.next_noise_us = now + sim.current.noise.every_ms * 1000;
  }
  for (ecu_node& node : sim.nodes) run_due(node, sim.bus, now);
}

// Microseconds until the next timer, or -1 for none.
long long wait_us(const simulator& sim) {
  long long due = -1;
  auto earlier = [&due](long long t) {
    if (t >= 0 && (due < 0 || t < due)) due = t;
  };
  for (const ecu_node& node : sim.nodes) earlier(next_due_us(node));
  if (sim.next_presence < sim.current.presence.size())
    earlier(sim.start_us + sim.current.presence[sim.next_presence].at_ms * 1000);
  earlier(sim.next_error_frame_us);
  earlier(sim.next_noise_us);
  if (due < 0) return -1;
  return std::max(0LL, due - monotonic_us());
}

int attach(const char* bus, bool socketcan) {
  for (int i = 0; i < ATTACH_TRIES; ++i) {
    int fd = socketcan ? socketcan_attach(bus) : vcan_attach(bus);
    if (fd >= 0) return fd;
    poll(nullptr, 0, ATTACH_PAUSE_MS);
  }
  return -1;
}

void install_signals() {
  if (pipe(g_signal_pipe) < 0) perror("ecu-sim: pipe");
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = forward_signal;
  for (int number : {SIGUSR1, SIGUSR2, SIGHUP, SIGINT, SIGTERM}) sigaction(number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int serve(simulator& sim) {
  while (sim.running) {
    struct pollfd fds[3] = {{sim.bus.fd, POLLIN, 0}, {g_signal_pipe[0], POLLIN, 0},
                            {sim.stdin_open ? STDIN_FILENO : -1, POLLIN, 0}};
    long long wait = wait_us(sim);
    struct timespec timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    if (ppoll(fds, 3, wait < 0 ? nullptr : &timeout, nullptr) < 0 && errno != EINTR) {
      perror("ecu-sim: wait");
      return 1;
    }
    if (fds[1].revents & POLLIN) handle_signal(sim);
    if (fds[2].revents & (POLLIN | POLLHUP)) read_commands(sim);
    if ((fds[0].revents & (POLLIN | POLLHUP)) && !read_bus(sim)) return 1;
    run_timers(sim);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  simulator sim;
  const command_line::syntax syntax = {
      "ecu-sim", "SCENARIO.json",
      "A vehicle of one or more ECUs on the stand-in CAN bus, played from a scenario file.",
      {{"--bus", "NAME", "attach to this bus instead of the scenario's"},
       {"--socketcan", "IFACE", "play on this real SocketCAN interface instead"}},
      1, 1,
      "Commands on standard input: vanish, appear, reload, quit (also SIGUSR1,\n"
      "SIGUSR2, SIGHUP, SIGTERM). Scenario format: docs/ecu-sim.md.\n"};
  command_line::parsed parsed;
  const int ends_with = command_line::parse(argc, argv, syntax, &parsed);
  if (ends_with != command_line::RUN) return ends_with;
  const char* socketcan_iface = parsed.value("--socketcan");
  if (socketcan_iface && parsed.value("--bus"))
    return command_line::refuse(syntax, "--bus and --socketcan exclude each other");
  const bool socketcan = socketcan_iface != nullptr;
  const char* bus_override = socketcan ? socketcan_iface : parsed.value("--bus");
  sim.path = parsed.arguments[0].c_str();
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string error;
  if (!load_scenario(sim.path, &sim.current, &error)) {
    fprintf(stderr, "ecu-sim: scenario: %s\n", error.c_str());
    return 2;
  }
  std::string bus = bus_override ? bus_override : sim.current.bus;
  install_signals();
  sim.bus.fd = attach(bus.c_str(), socketcan);
  if (sim.bus.fd < 0) {
    fprintf(stderr, "ecu-sim: no bus serves %s: %s\n", bus.c_str(), strerror(errno));
    return 1;
  }
  sim.start_us = monotonic_us();
  build_nodes(sim);
  sim.present = sim.current.present;
  printf("ecu-sim: ready on %s\n", bus.c_str());
  return serve(sim);
}
