#include "panel/base/agent_watch.h"

#include "panel/base/console_log.h"

namespace {
bool g_agent_answering = true;
}  // namespace

bool agent_answering() { return g_agent_answering; }

AgentWatch::AgentWatch(QObject* parent, int silence_limit_ms) : QObject(parent) {
  timer.setSingleShot(true);
  timer.setInterval(silence_limit_ms);
  connect(&timer, &QTimer::timeout, this, &AgentWatch::on_deadline);
  g_agent_answering = true;
}

void AgentWatch::start() { timer.start(); }

void AgentWatch::set_expected_silence(std::function<bool()> check) {
  expected_silence = std::move(check);
}

bool AgentWatch::answering() const { return g_agent_answering; }

void AgentWatch::note_message() {
  timer.start();
  if (g_agent_answering) return;
  g_agent_answering = true;
  log_line("[Watch] Diagnostic service answering again");
  emit answering_again();
}

void AgentWatch::on_deadline() {
  if (expected_silence && expected_silence()) {
    timer.start();
    return;
  }
  if (!g_agent_answering) return;
  g_agent_answering = false;
  log_line("[Watch] Diagnostic service not answering");
  emit went_silent();
}
