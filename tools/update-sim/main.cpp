// update-sim [SCENARIO.json]
// Plays the software update service for diag-panel on the local broker.
// Without a scenario it offers 1.1.0 over 1.0.0 and downloads in four steps.
#include <csignal>
#include <cstdio>
#include <string>

#include "scenario.h"
#include "update_service.h"

namespace {
std::atomic<bool> stop_requested{false};
void request_stop(int) { stop_requested = true; }
}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: update-sim [SCENARIO.json]\n");
    return 2;
  }
  std::string why;
  const auto scenario = load_scenario(argc == 2 ? argv[1] : "", why);
  if (!scenario) {
    std::fprintf(stderr, "update-sim: %s\n", why.c_str());
    return 2;
  }
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);
  return run_update_service(*scenario, stop_requested);
}
