// The simulated update service: answers the panel's commands on
// "dt/ui_to_fota/cmd" with the replies of a scenario on "dt/fota_to_ui/resp".
#pragma once

#include <atomic>

#include "scenario.h"

// Connects to the local broker (retrying every second), then serves until
// `stop` is set. Returns the process exit code.
int run_update_service(const Scenario& scenario, const std::atomic<bool>& stop);
