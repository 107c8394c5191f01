#include "panel/base/agent_watch.h"

#include "panel/base/console_log.h"

namespace {
ServiceSilence g_service_silence = ServiceSilence::none;
}  // namespace

bool agent_answering() { return g_service_silence == ServiceSilence::none; }

ServiceSilence service_silence() { return g_service_silence; }

QString service_silence_text() {
  return g_service_silence == ServiceSilence::broker
             ? QStringLiteral("No connection to the message broker")
             : QStringLiteral("Diagnostic service not answering");
}

AgentWatch::AgentWatch(QObject* parent, int silence_limit_ms) : QObject(parent) {
  timer.setSingleShot(true);
  timer.setInterval(silence_limit_ms);
  connect(&timer, &QTimer::timeout, this, &AgentWatch::on_deadline);
  g_service_silence = ServiceSilence::none;
}

void AgentWatch::start() { timer.start(); }

void AgentWatch::set_expected_silence(std::function<bool()> check) {
  expected_silence = std::move(check);
}

bool AgentWatch::answering() const { return agent_answering(); }

void AgentWatch::note_message() {
  broker_link_up = true;  // a message came through it
  timer.start();
  if (g_service_silence == ServiceSilence::none) return;
  g_service_silence = ServiceSilence::none;
  log_line("[Watch] Diagnostic service answering again");
  emit answering_again();
}

void AgentWatch::set_broker_link(bool up) {
  broker_link_up = up;
  if (up) {
    // The agent gets the whole limit to speak over the new link.
    timer.start();
    return;
  }
  become_silent(ServiceSilence::broker);
}

void AgentWatch::become_silent(ServiceSilence why) {
  if (g_service_silence == why) return;
  g_service_silence = why;
  log_line(why == ServiceSilence::broker ? "[Watch] No connection to the message broker"
                                         : "[Watch] Diagnostic service not answering");
  emit went_silent();
}

void AgentWatch::on_deadline() {
  // Nothing to be heard while the link is down: it stays the reason.
  if (!broker_link_up) return;
  if (expected_silence && expected_silence()) {
    timer.start();
    return;
  }
  become_silent(ServiceSilence::agent);
}
