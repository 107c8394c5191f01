// A real broker on a private port for the panel's shell tests, and a test
// client that keeps what it receives.
#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <mqtt/async_client.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "harness/wait_until.h"

namespace private_broker {

constexpr int kWaitMs = 15000;  // bound of every wait on the broker or the client
inline const char* const kCommandTopic = "dt/ui_to_app/cmd";

inline int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return accepted;
}

struct Received {
  std::string topic;
  std::string text;
  int qos;
  bool retained;
};

// A test client that keeps every message of the topics it subscribed to.
class Observer {
 public:
  explicit Observer(int port, const std::string& id)
      : client("tcp://127.0.0.1:" + std::to_string(port), id) {
    client.set_message_callback([this](mqtt::const_message_ptr message) {
      std::lock_guard<std::mutex> lock(mutex);
      received.push_back({message->get_topic(), message->to_string(), message->get_qos(),
                          message->is_retained()});
    });
  }
  ~Observer() {
    try {
      client.disconnect()->wait();
    } catch (const mqtt::exception&) {
    }
  }
  // A lasting session: the broker keeps the subscription and queues what
  // arrives while this observer is away, across its own restart too.
  void connect_and_subscribe(const std::string& topic) {
    mqtt::connect_options options;
    options.set_clean_session(false);
    options.set_automatic_reconnect(1, 1);
    client.connect(options)->wait();
    client.subscribe(topic, 1)->wait();
  }
  std::vector<Received> messages() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }
  mqtt::async_client client;

 private:
  std::mutex mutex;
  std::vector<Received> received;
};


// mosquitto with a lasting session store in a private folder.
class Broker {
 public:
  Broker() : port(free_port()) {}
  // On a given port: the panel's own 1883 inside a sandbox of its own.
  explicit Broker(int fixed_port) : port(fixed_port) {}
  ~Broker() { stop(); }
  // False when the broker cannot be configured or does not accept in time.
  bool start() {
    if (!written) {
      QFile config(dir.filePath("broker.conf"));
      if (!config.open(QIODevice::WriteOnly)) return false;
      // Started as root, the broker would otherwise switch to its own user and
      // could no longer write its session store into the private folder.
      const passwd* user = ::getpwuid(::getuid());
      if (!user) return false;
      config.write(QStringLiteral("user %3\nlistener %1 127.0.0.1\nallow_anonymous true\n"
                                  "persistence true\npersistence_location %2/\n"
                                  "queue_qos0_messages true\n")
                       .arg(port)
                       .arg(dir.path())
                       .arg(QString::fromLocal8Bit(user->pw_name))
                       .toUtf8());
      written = true;
    }
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(MOSQUITTO_PROGRAM), {QStringLiteral("-c"), dir.filePath("broker.conf")});
    if (!process->waitForStarted(kWaitMs)) return false;
    return harness::wait_until([this] { return port_accepts(port); }, std::chrono::milliseconds(kWaitMs),
                               [] { QTest::qWait(harness::WAIT_STEP.count()); });
  }
  void stop() {
    if (!process) return;
    process->terminate();
    process->waitForFinished(kWaitMs);
    process.reset();
  }
  const int port;

 private:
  QTemporaryDir dir;
  bool written = false;
  std::unique_ptr<QProcess> process;
};

}  // namespace private_broker
