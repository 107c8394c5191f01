#!/usr/bin/env bash
# Prints diag-panel's time from process start to its first painted frame and
# its peak resident memory after start-up, on a virtual display.
# Usage: tools/bench-panel-startup.sh [BUILD_DIR] [RUNS]   (not part of ctest)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script_name=tools/bench-panel-startup.sh
script_usage="Usage: tools/bench-panel-startup.sh [BUILD_DIR] [RUNS]
Prints diag-panel's time to its first painted frame and its peak memory, RUNS
times (default 5) on a virtual display, from BUILD_DIR (default build/release).
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 2 "$@"
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-5}
if [ -z "${BENCH_PANEL_INNER:-}" ]; then
  export BENCH_PANEL_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x600x24" "$0" "$build" "$runs"
fi
source "$root/tests/panel/screen/screen_lib.sh"
shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
cd "$build/bin"
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  QT_QPA_PLATFORM=xcb ./diag-panel > /dev/null 2>&1 &
  panel=$!
  until painted "$shot"; do sleep 0.01; done
  painted_at=$(date +%s%N)
  sleep 2  # let start-up finish (MQTT thread, first connect attempt)
  peak_kib=$(awk '/VmHWM/ {print $2}' "/proc/$panel/status")
  kill "$panel"; wait "$panel" 2>/dev/null || true
  printf 'run %d: first painted frame %4d ms (screenshot-polled), peak RSS %6.1f MiB\n' \
    "$run" $(((painted_at - start) / 1000000)) "$(awk -v k="$peak_kib" 'BEGIN {print k / 1024}')"
done
