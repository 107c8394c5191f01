#include "update_service.h"

#include <MQTTClient.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "common/mqtt_login.h"
#include "common/protocol.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr int kQos = 1;
constexpr auto kRetryPause = 1s;       // between connection attempts
constexpr auto kQueuePoll = 200ms;     // how often the loop looks at `stop`

void log(const std::string& line) {
  std::printf("[update-sim] %s\n", line.c_str());
  std::fflush(stdout);
}

// Commands arrive on the client library's thread and are served in order on
// the main thread, so a download's pauses never block the library.
struct Inbox {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> payloads;
  std::atomic<bool> connection_lost{false};
};

int on_message(void* context, char* topic, int, MQTTClient_message* message) {
  auto* inbox = static_cast<Inbox*>(context);
  {
    std::lock_guard<std::mutex> lock(inbox->mutex);
    inbox->payloads.emplace_back(static_cast<const char*>(message->payload),
                                 static_cast<size_t>(message->payloadlen));
  }
  inbox->ready.notify_one();
  MQTTClient_freeMessage(&message);
  MQTTClient_free(topic);
  return 1;
}

void on_connection_lost(void* context, char*) {
  static_cast<Inbox*>(context)->connection_lost = true;
}

class Service {
 public:
  Service(MQTTClient client, const Scenario& scenario) : client(client), scenario(scenario) {}

  void serve(const std::string& payload) {
    const json command = json::parse(payload, nullptr, /*allow_exceptions=*/false);
    if (!command.is_object() || command.value(protocol::KEY_TYP, 0) != protocol::TYP_UPDATE) {
      log("ignored: " + payload);
      return;
    }
    log("command: " + payload);
    switch (command.value(protocol::KEY_CMD, 0)) {
      case 1: return answer_check();
      case 2: return run_download();
      case 3: return answer_status(3, scenario.install_status);
      case 4: return answer_status(4, scenario.cancel_status);
      default: log("unknown command");
    }
  }

 private:
  void publish(json reply) {
    reply["type"] = "resp";
    const std::string text = reply.dump();
    MQTTClient_message message = MQTTClient_message_initializer;
    message.payload = const_cast<char*>(text.data());
    message.payloadlen = static_cast<int>(text.size());
    message.qos = kQos;
    MQTTClient_deliveryToken token = 0;
    if (MQTTClient_publishMessage(client, protocol::TOPIC_FOTA_TO_UI, &message, &token) ==
        MQTTCLIENT_SUCCESS)
      log("reply: " + text);
    else
      log("could not publish: " + text);
  }

  void answer_check() {
    if (!scenario.check_status) return log("check: staying silent");
    json reply = {{"cmd", 1}, {"status", *scenario.check_status}};
    if (!scenario.cur_ver.is_null()) reply["cur_ver"] = scenario.cur_ver;
    if (!scenario.new_ver.is_null()) reply["new_ver"] = scenario.new_ver;
    if (!scenario.chang.is_null()) reply["chang"] = scenario.chang;
    publish(reply);
  }

  void run_download() {
    const bool stalls = downloads_started++ == 0 && scenario.stall_after >= 0;
    int sent = 0;
    for (double step : scenario.steps) {
      if (stalls && sent == scenario.stall_after) return log("download: stalling");
      std::this_thread::sleep_for(std::chrono::milliseconds(scenario.step_ms));
      publish({{"cmd", 2}, {"status", 200}, {"dw_per", step}, {"total_dw", scenario.total}});
      ++sent;
    }
    if (stalls && sent == scenario.stall_after) return log("download: stalling");
    std::this_thread::sleep_for(std::chrono::milliseconds(scenario.step_ms));
    if (scenario.download_status != 200)
      publish({{"cmd", 2}, {"status", scenario.download_status}});
    else
      publish({{"cmd", 2}, {"status", 200}, {"dw_per", scenario.total}, {"total_dw", scenario.total}});
  }

  void answer_status(int cmd, std::optional<int> status) {
    if (!status) return log("staying silent");
    publish({{"cmd", cmd}, {"status", *status}});
  }

  MQTTClient client;
  const Scenario& scenario;
  int downloads_started = 0;
};

bool connect_and_subscribe(MQTTClient client) {
  MQTTClient_connectOptions options = MQTTClient_connectOptions_initializer;
  options.keepAliveInterval = 20;
  options.cleansession = 1;
  // Logs in as the update service does on the board, when its login file is named.
  mqtt_login::credentials login{};
  char reason[mqtt_login::REASON_SIZE];
  if (mqtt_login::read_login_file(mqtt_login::login_file_path(), &login, reason, sizeof reason) ==
      mqtt_login::outcome::loaded) {
    options.username = login.username;
    options.password = login.password;
  }
  int rc = MQTTClient_connect(client, &options);
  mqtt_login::clear_credentials(&login);
  if (rc != MQTTCLIENT_SUCCESS) return false;
  if (MQTTClient_subscribe(client, protocol::TOPIC_UI_TO_FOTA, kQos) != MQTTCLIENT_SUCCESS) {
    MQTTClient_disconnect(client, 0);
    return false;
  }
  log(std::string("serving on ") + protocol::TOPIC_UI_TO_FOTA);
  return true;
}

}  // namespace

int run_update_service(const Scenario& scenario, const std::atomic<bool>& stop) {
  const std::string address = std::string("tcp://") + protocol::AGENT_BROKER_HOST + ":" +
                              std::to_string(protocol::BROKER_PORT);
  MQTTClient client = nullptr;
  if (MQTTClient_create(&client, address.c_str(), "update-sim", MQTTCLIENT_PERSISTENCE_NONE,
                        nullptr) != MQTTCLIENT_SUCCESS) {
    log("cannot create the MQTT client");
    return 1;
  }
  Inbox inbox;
  MQTTClient_setCallbacks(client, &inbox, on_connection_lost, on_message, nullptr);
  Service service(client, scenario);
  bool connected = false;
  while (!stop) {
    if (!connected || inbox.connection_lost.exchange(false)) {
      connected = connect_and_subscribe(client);
      if (!connected) {
        std::this_thread::sleep_for(kRetryPause);
        continue;
      }
    }
    std::unique_lock<std::mutex> lock(inbox.mutex);
    inbox.ready.wait_for(lock, kQueuePoll, [&] { return !inbox.payloads.empty(); });
    if (inbox.payloads.empty()) continue;
    const std::string payload = std::move(inbox.payloads.front());
    inbox.payloads.pop_front();
    lock.unlock();
    service.serve(payload);
  }
  if (connected) MQTTClient_disconnect(client, 1000);
  MQTTClient_destroy(&client);
  return 0;
}
