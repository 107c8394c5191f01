// update-sim [SCENARIO.json]
// Plays the software update service for diag-panel on the local broker.
// Without a scenario it offers 1.1.0 over 1.0.0 and downloads in four steps.
#include <csignal>
#include <cstdio>
#include <string>

#include "common/command_line.h"
#include "scenario.h"
#include "update_service.h"

namespace {
std::atomic<bool> stop_requested{false};
void request_stop(int) { stop_requested = true; }
}  // namespace

int main(int argc, char* argv[]) {
  const command_line::syntax syntax = {
      "update-sim", "[SCENARIO.json]",
      "Plays the software update service for diag-panel on the broker at 127.0.0.1:1883.\n"
      "Without a scenario it offers 1.1.0 over 1.0.0 and downloads in four steps.",
      {}, 0, 1};
  command_line::parsed parsed;
  const int ends_with = command_line::parse(argc, argv, syntax, &parsed);
  if (ends_with != command_line::RUN) return ends_with;
  std::string why;
  const auto scenario = load_scenario(parsed.arguments.empty() ? "" : parsed.arguments[0], why);
  if (!scenario) {
    std::fprintf(stderr, "update-sim: %s\n", why.c_str());
    return 2;
  }
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);
  return run_update_service(*scenario, stop_requested);
}
