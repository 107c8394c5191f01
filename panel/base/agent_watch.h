// Watches that the diagnostic service (obd-agent) speaks. Idle, it publishes
// a status about every 4 s (every second while no ECU answers); working, it
// publishes its replies. After a silence of `silence_limit_ms` it counts as
// not answering, until its next message. While the panel's own connection to
// the broker is down nothing can be heard at all: that is told apart, so the
// user learns which part is down.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// Why the diagnostic service is not heard from.
enum class ServiceSilence {
  none,    // it answers
  agent,   // the broker link is up, the agent says nothing
  broker,  // the panel's own broker link is down
};

// Whether the diagnostic service answered lately, for every page: true until
// the first silence. Written by the watch only.
bool agent_answering();
ServiceSilence service_silence();
// What the pages say while it is silent: "Diagnostic service not answering",
// or "No connection to the message broker" while the panel's link is down.
QString service_silence_text();

class AgentWatch : public QObject {
  Q_OBJECT

 public:
  // About two missed idle heartbeats and a half.
  static constexpr int kSilenceLimitMs = 10000;

  explicit AgentWatch(QObject* parent = nullptr, int silence_limit_ms = kSilenceLimitMs);

  // Arms the first deadline: a service that never speaks counts as silent too.
  void start();
  // Every message of the agent, whatever it holds.
  void note_message();
  // The panel's broker link went down (false) or is up again (true). Down,
  // the service counts as silent at once; up again, it stays so until its
  // next message, or a silence as long as the limit shows the agent is the
  // part that is down.
  void set_broker_link(bool up);
  // While this holds, a silence is expected (a command the agent works on
  // without heartbeats, whose own wait is bounded): the deadline moves on.
  void set_expected_silence(std::function<bool()> check);

  bool answering() const;
  // The deadline, for tests that make it expire without waiting.
  QTimer* deadline() { return &timer; }

 signals:
  // The service went silent, or the reason of its silence changed.
  void went_silent();
  void answering_again();

 private:
  void on_deadline();
  void become_silent(ServiceSilence why);

  QTimer timer;
  std::function<bool()> expected_silence;
  bool broker_link_up = true;
};
