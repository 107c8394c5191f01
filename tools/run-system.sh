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
# The simulated vehicle: the CAN stand-in's bus, the demo ECU on it, and the
# agent's SocketCAN calls answered by the stand-in (docs/can-stand-in.md).
"$build/bin/vcan-hub" can0 &
pids+=($!)
"$build/bin/ecu-sim" "$root/tools/ecu-sim/scenarios/demo.json" < /dev/null &
pids+=($!)
LD_PRELOAD="$build/lib/libvcan-preload.so" "$build/bin/obd-agent" &
pids+=($!)
echo "Broker, simulated vehicle and obd-agent running; Ctrl-C stops them."
wait -n
