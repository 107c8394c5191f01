#!/usr/bin/env bash
# Runs the system on this machine: installs what is missing, builds what it
# runs, then starts a broker on 127.0.0.1:1883, the simulated vehicle (CAN
# stand-in and ECU simulator), obd-agent on simulated relays, the update
# service's stand-in and diag-panel; Ctrl-C stops them all.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
script_name=./run.sh
source tools/lib/command_line.sh
source tools/lib/run_options.sh
script_usage="Usage: ./run.sh [OPTION]...
Runs the diagnostic unit on this machine: installs the Debian packages that
are missing, builds the programs and stand-ins (tree build/release), then
starts a broker on 127.0.0.1:1883, a simulated vehicle on the CAN stand-in,
obd-agent on simulated relays, the update service's stand-in and diag-panel
(in a window on a desktop, else on a private virtual display).

$run_options_text"
parse_run_options "$@"
[ -z "$run_can" ] || check_can_interface "$run_can"
tools/install-deps.sh
mkdir -p build
# The same tree and configuration as ./test.sh, so neither rebuilds what the
# other built; only what runs is built here, ./test.sh builds the tests.
OBD_BUILD_TARGETS=run-programs tools/build.sh build/release -DBUILD_TESTING=ON
exec tools/run-system.sh build/release "$@"
