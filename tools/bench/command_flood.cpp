// command-flood: publishes DTC reads on the local broker at a bounded rate
// for a bounded time, as a runaway client could, and counts what obd-agent
// says to each: a DTC reply or an error status with CMD 1 (answered), or
// "QUEUEFULL" with CMD 1 (refused). Prints the commands sent, answered,
// refused and unaccounted for once every command is accounted for or 15 s
// passed without a word on any of them; asserts nothing.
#include <MQTTClient.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/command_line.h"
#include "common/protocol.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int MAX_RATE = 5000;     // messages a second
constexpr int MAX_SECONDS = 30;
constexpr auto SETTLE_LIMIT = std::chrono::seconds(15);  // nothing more said about them

std::atomic<long> g_answered{0};
std::atomic<long> g_refused{0};
std::atomic<long> g_replies{0};  // DTC replies among the answers

// "QUEUEFULL" for DTC reads, followed by the number of them it covers.
constexpr const char* QUEUEFULL_HEAD = R"({"TYP":1,"CMD":1,"ERROR":1,"DATA":{"msg":"QUEUEFULL","count":)";

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

int on_message(void*, char* topic, int, MQTTClient_message* message) {
  std::string text(static_cast<const char*>(message->payload),
                   static_cast<size_t>(message->payloadlen));
  if (starts_with(text, R"({"TYP":1,"CMD":1,"DATA":{"STRDTC")")) {
    ++g_answered;
    ++g_replies;
  } else if (starts_with(text, QUEUEFULL_HEAD)) {
    g_refused += strtol(text.c_str() + strlen(QUEUEFULL_HEAD), nullptr, 10);
  } else if (text == R"({"TYP":1,"CMD":1,"ERROR":1,"DATA":{"msg":"NORES"}})" ||
             text == R"({"TYP":1,"CMD":1,"ERROR":1,"DATA":{"msg":"COMER"}})") {
    ++g_answered;
  }
  MQTTClient_freeMessage(&message);
  MQTTClient_free(topic);
  return 1;
}

bool read_bounded(const char* given, int low, int high, int* out) {
  char* end = nullptr;
  long n = strtol(given, &end, 10);
  if (end == given || *end != '\0' || n < low || n > high) return false;
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const command_line::syntax syntax = {
      "command-flood", "",
      "Publishes DTC reads on 127.0.0.1:1883 at a bounded rate and prints the commands\n"
      "sent, answered, refused (\"QUEUEFULL\") and unaccounted for.",
      {{"--rate", "N", "messages a second, 1 to 5000 (default 1000)"},
       {"--seconds", "S", "seconds of flood, 1 to 30 (default 10)"}},
      0, 0};
  command_line::parsed parsed;
  const int ends_with = command_line::parse(argc, argv, syntax, &parsed);
  if (ends_with != command_line::RUN) return ends_with;
  int rate = 1000;
  int seconds = 10;
  if (const char* given = parsed.value("--rate"); given && !read_bounded(given, 1, MAX_RATE, &rate))
    return command_line::refuse(syntax, std::string("--rate wants 1 to 5000, not '") + given + "'");
  if (const char* given = parsed.value("--seconds");
      given && !read_bounded(given, 1, MAX_SECONDS, &seconds))
    return command_line::refuse(syntax, std::string("--seconds wants 1 to 30, not '") + given + "'");

  MQTTClient client = nullptr;
  MQTTClient_create(&client, "tcp://127.0.0.1:1883", "command-flood", MQTTCLIENT_PERSISTENCE_NONE,
                    nullptr);
  MQTTClient_setCallbacks(client, nullptr, nullptr, on_message, nullptr);
  MQTTClient_connectOptions connect = MQTTClient_connectOptions_initializer;
  if (MQTTClient_connect(client, &connect) != MQTTCLIENT_SUCCESS ||
      MQTTClient_subscribe(client, protocol::TOPIC_APP_TO_UI, 1) != MQTTCLIENT_SUCCESS) {
    fprintf(stderr, "command-flood: no broker on 127.0.0.1:1883\n");
    return 1;
  }

  // QoS 0, as the panel sends its commands.
  const std::string command = R"({"TYP": 1, "CMD": 1})";
  const long total = static_cast<long>(rate) * seconds;
  const auto spacing = std::chrono::nanoseconds(1000000000L / rate);
  long sent = 0;
  const auto started = clock_type::now();
  auto next = started;
  fprintf(stderr, "command-flood: sending %ld\n", total);
  for (long i = 0; i < total; ++i) {
    std::this_thread::sleep_until(next);  // never ahead of the rate
    next += spacing;
    MQTTClient_deliveryToken token = 0;
    if (MQTTClient_publish(client, protocol::TOPIC_UI_TO_APP, static_cast<int>(command.size()),
                           const_cast<char*>(command.data()), 0, 0, &token) == MQTTCLIENT_SUCCESS)
      ++sent;
  }
  const double flood_s = std::chrono::duration<double>(clock_type::now() - started).count();

  // Until every command is accounted for, or nothing more is said about
  // them for a while (the queue's few reads take far less).
  long told = -1;
  auto quiet_since = clock_type::now();
  auto next_report = clock_type::now();
  while (g_answered + g_refused < sent && clock_type::now() - quiet_since < SETTLE_LIMIT) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (clock_type::now() >= next_report) {
      fprintf(stderr, "command-flood: %ld answered, %ld refused of %ld\n", g_answered.load(),
              g_refused.load(), sent);
      next_report += std::chrono::seconds(1);
    }
    if (g_answered + g_refused != told) {
      told = g_answered + g_refused;
      quiet_since = clock_type::now();
    }
  }
  MQTTClient_disconnect(client, 100);
  MQTTClient_destroy(&client);

  printf("DTC reads sent:      %ld in %.1f s (%.0f a second, at most %d)\n", sent, flood_s,
         sent / flood_s, rate);
  printf("answered:            %ld (%ld DTC replies)\n", g_answered.load(), g_replies.load());
  printf("refused (QUEUEFULL): %ld\n", g_refused.load());
  printf("unaccounted for:     %ld\n", sent - g_answered - g_refused);
  return 0;
}
