// relay-latency: publishes relay packets on the local broker, DO0 on and
// off in turn, and measures for each the time until the GPIO stand-in's
// chip file shows DO0's line (gpiochip4 line 10) at its new level. Prints
// the median and the maximum; asserts nothing.
#include <MQTTClient.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/protocol.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int DEFAULT_COUNT = 100;
constexpr int LINE_WAIT_MS = 5000;  // a packet whose line has not changed by then is reported
constexpr const char* DEFAULT_CHIP_DIR = "/run/gpio-sim";
constexpr const char* CHIP_FILE = "gpiochip4";
constexpr const char* LINE_OF_DO0 = "\n10 ";  // line 10 carries DO0

// Level of DO0's line in the chip file: '0' (relay on), '1' (off), or 0.
char line_level(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << "\n" << in.rdbuf();
  std::string s = text.str();
  size_t at = s.find(LINE_OF_DO0);
  return at == std::string::npos || at + 4 >= s.size() ? 0 : s[at + 4];
}

std::string relay_packet(bool on) {
  return std::string(R"({"TYP": 2, "CMD": 1, "DATA": {"method": "status", "params": )") +
         R"({"msgid": "do_val", "DO": {"DO0": )" + (on ? "1" : "0") + "}}}}";
}

// Waits for the chip file to show the level; false after LINE_WAIT_MS.
bool wait_for_level(int watch_fd, const std::string& path, char level) {
  auto deadline = clock_type::now() + std::chrono::milliseconds(LINE_WAIT_MS);
  alignas(inotify_event) char events[4096];
  while (line_level(path) != level) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    if (left.count() <= 0) return false;
    pollfd p{watch_fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) > 0) {
      if (read(watch_fd, events, sizeof events) < 0) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const command_line::syntax syntax = {
      "relay-latency", "",
      "Publishes relay packets on 127.0.0.1:1883, switching DO0 on and off in turn, and prints\n"
      "the median and maximum time from each publish until the GPIO stand-in's chip file\n"
      "shows DO0's new level.",
      {{"--count", "N", "packets to publish (default 100)"},
       {"--chips", "DIR", "folder of the chip files (default GPIO_SIM_DIR or /run/gpio-sim)"}},
      0, 0};
  command_line::parsed parsed;
  const int ends_with = command_line::parse(argc, argv, syntax, &parsed);
  if (ends_with != command_line::RUN) return ends_with;
  int count = DEFAULT_COUNT;
  if (const char* given = parsed.value("--count")) {
    char* end = nullptr;
    long n = strtol(given, &end, 10);
    if (end == given || *end != '\0' || n <= 0 || n > 100000)
      return command_line::refuse(syntax, std::string("--count wants 1 to 100000, not '") + given + "'");
    count = static_cast<int>(n);
  }
  const char* env_dir = getenv("GPIO_SIM_DIR");
  std::string dir = env_dir != nullptr && env_dir[0] != '\0' ? env_dir : DEFAULT_CHIP_DIR;
  if (const char* given = parsed.value("--chips")) dir = given;
  const std::string path = dir + "/" + CHIP_FILE;

  int watch_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch_fd < 0 || inotify_add_watch(watch_fd, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    perror("relay-latency: watching the chip folder");
    return 1;
  }
  MQTTClient client = nullptr;
  MQTTClient_create(&client, "tcp://127.0.0.1:1883", "relay-latency", MQTTCLIENT_PERSISTENCE_NONE,
                    nullptr);
  MQTTClient_connectOptions connect = MQTTClient_connectOptions_initializer;
  if (MQTTClient_connect(client, &connect) != MQTTCLIENT_SUCCESS) {
    fprintf(stderr, "relay-latency: no broker on 127.0.0.1:1883\n");
    return 1;
  }

  std::vector<double> ms;
  int missed = 0;
  bool on = line_level(path) != '0';
  for (int i = 0; i < count; ++i, on = !on) {
    std::string packet = relay_packet(on);
    auto sent = clock_type::now();
    MQTTClient_deliveryToken token = 0;
    MQTTClient_publish(client, protocol::TOPIC_UI_TO_APP, static_cast<int>(packet.size()),
                       packet.data(), 1, 0, &token);
    if (!wait_for_level(watch_fd, path, on ? '0' : '1')) {
      ++missed;
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - sent).count());
    MQTTClient_waitForCompletion(client, token, 1000);
  }
  MQTTClient_disconnect(client, 100);
  MQTTClient_destroy(&client);
  if (ms.empty()) {
    printf("no line changed (%d packets)\n", count);
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  double median = ms.size() % 2 ? ms[ms.size() / 2]
                                : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  printf("median %.2f ms  max %.2f ms  over %zu packets", median, ms.back(), ms.size());
  if (missed > 0) printf("  (%d without a line change within %d ms)", missed, LINE_WAIT_MS);
  printf("\n");
  return 0;
}
