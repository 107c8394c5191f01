// Watches that the diagnostic service (obd-agent) speaks. Idle, it publishes
// a status about every 4 s (every second while no ECU answers); working, it
// publishes its replies. After a silence of `silence_limit_ms` it counts as
// not answering, until its next message.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Whether the diagnostic service answered lately, for every page: true until
// the first silence. Written by the watch only.
bool agent_answering();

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
  // While this holds, a silence is expected (a command the agent works on
  // without heartbeats, whose own wait is bounded): the deadline moves on.
  void set_expected_silence(std::function<bool()> check);

  bool answering() const;
  // The deadline, for tests that make it expire without waiting.
  QTimer* deadline() { return &timer; }

 signals:
  void went_silent();
  void answering_again();

 private:
  void on_deadline();

  QTimer timer;
  std::function<bool()> expected_silence;
};
