#!/usr/bin/env bash
# Runs the system on this machine: installs what is missing, builds, then
# starts a broker on 127.0.0.1:1883, the simulated vehicle (CAN stand-in and
# ECU simulator), obd-agent on simulated relays, the update service's
# stand-in and diag-panel; Ctrl-C stops them all.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
tools/install-deps.sh
mkdir -p build
# The same tree as ./test.sh, so neither rebuilds what the other built.
tools/build.sh build/release
exec tools/run-system.sh build/release
