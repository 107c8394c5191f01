#!/usr/bin/env bash
# Starts the system from a build tree: tools/run-system.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)

pids=()
stop() {
  trap - INT TERM EXIT
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "Stopped."
}
trap stop INT TERM EXIT

mosquitto -c "$root/packaging/mosquitto/obd.conf" &
pids+=($!)
"$build/bin/obd-agent" &
pids+=($!)
echo "Broker and obd-agent running; Ctrl-C stops them."
wait -n
