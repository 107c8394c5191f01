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
Runs the diagnostic unit on this machine: installs the Debian packages this
run needs that are missing (tools/install-deps.sh run, or run-no-panel with
--no-panel), builds what it starts (tree build/release), then starts a broker
on 127.0.0.1:1883, a simulated vehicle on the CAN stand-in, obd-agent on
simulated relays, the update service's stand-in and diag-panel (in a window
on a desktop, else on a private virtual display).

$run_options_text"
parse_run_options "$@"
[ -z "$run_can" ] || check_can_interface "$run_can"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# Only what this run needs is installed and built: without the panel no Qt,
# no panel and no panel tools. The tree is ./test.sh's, so neither rebuilds
# what the other built: it keeps the tests and the panel configured where
# their packages are at hand (./test.sh installs them), and builds only
# what runs.
cmake_options=()
if [ "$run_panel" = 1 ]; then
  tools/install-deps.sh run
  cmake_options+=(-DOBD_BUILD_PANEL=ON)
  targets=run-programs
else
  tools/install-deps.sh run-no-panel
  installed qt6-base-dev || cmake_options+=(-DOBD_BUILD_PANEL=OFF)
  targets=run-programs-no-panel
fi
if installed libgtest-dev && installed libgmock-dev; then
  cmake_options+=(-DBUILD_TESTING=ON)
else
  cmake_options+=(-DBUILD_TESTING=OFF)
fi
mkdir -p build
OBD_BUILD_TARGETS=$targets tools/build.sh build/release "${cmake_options[@]}"
exec tools/run-system.sh build/release "$@"
