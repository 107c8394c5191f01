#!/usr/bin/env bash
# Prints the time from `./run.sh` to the panel's first painted frame, as a
# new user meets it: cold (a fresh copy of the sources, no build tree, no
# compiler cache) and then warm (the same copy, built). Runs in private
# namespaces (own broker port and /opt/quarn/configs), on a virtual display.
#   tools/bench/run_startup_bench.sh [JOBS]     (default 4 parallel jobs)
# Asserts nothing; takes minutes (the cold build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/bench/run_startup_bench.sh
script_usage="Usage: tools/bench/run_startup_bench.sh [JOBS]
Prints the cold and warm times of ./run.sh to the panel's first painted frame,
building with JOBS parallel jobs (default 4), from a fresh copy of the sources.
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 1 "$@"
jobs=${1:-4}

if [ "${OBD_SANDBOX_INSIDE:-}" != 1 ]; then
  exec "$root/tests/system/sandbox.sh" "$0" "$jobs"
fi
source "$root/tests/panel/screen/screen_lib.sh"

copy=$(mktemp -d)
shot=$(mktemp --suffix=.png)
run_pid=
cleanup() {
  if [ -n "$run_pid" ]; then kill "$run_pid" 2>/dev/null || true; wait "$run_pid" 2>/dev/null || true; fi
  rm -rf "$copy" "$shot"
}
trap cleanup EXIT
git -C "$root" archive HEAD | tar -x -C "$copy"

# One run: seconds from the start of ./run.sh to a painted panel.
time_to_first_frame() {
  local log=$1 start display
  start=$(date +%s%N)
  (cd "$copy" && exec env -u DISPLAY CCACHE_DISABLE=1 OBD_BUILD_JOBS="$jobs" ./run.sh < /dev/null) > "$log" 2>&1 &
  run_pid=$!
  until display=$(grep -o 'on display :[0-9]*' "$log" | head -1 | cut -d: -f2) && [ -n "$display" ]; do
    kill -0 "$run_pid" 2>/dev/null || { echo "run.sh ended early:"; tail -20 "$log"; exit 1; }
    sleep 0.2
  done
  until DISPLAY=":$display" painted "$shot"; do
    kill -0 "$run_pid" 2>/dev/null || { echo "run.sh ended early:"; tail -20 "$log"; exit 1; }
    sleep 0.05
  done
  awk -v ns=$(($(date +%s%N) - start)) 'BEGIN {printf "%.1f", ns / 1e9}'
  kill -INT "$run_pid" 2>/dev/null || true
  kill "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=
}

cold=$(time_to_first_frame "$copy/run-cold.log")
warm=$(time_to_first_frame "$copy/run-warm.log")
echo "./run.sh to the first painted panel frame, $jobs jobs: cold ${cold} s, warm ${warm} s"
