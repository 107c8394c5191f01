#!/usr/bin/env bash
# A flood of DTC reads at obd-agent, as a runaway client could send them:
# RATE messages a second (default 1000, at most 5000) for SECONDS_SENT
# (default 10, at most 30), on the loopback broker (command-flood). Prints the
# commands sent, answered (a DTC reply or an error status with CMD 1), refused
# ("QUEUEFULL" with CMD 1) and unaccounted for, which should be 0, and the
# agent's refusal lines. Asserts nothing. Runs in private
# namespaces (its own broker port, bus and /opt/quarn/configs), like the
# system scenarios.
#   RATE=2000 SECONDS_SENT=10 tools/bench/command_flood.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/bench/command_flood.sh
script_usage="Usage: tools/bench/command_flood.sh [BUILD_DIR]
Floods obd-agent with DTC reads (RATE a second, at most 5000, default 1000; for
SECONDS_SENT, at most 30, default 10, both from the environment) and prints the
commands sent, answered, refused and unaccounted for, in private namespaces
(BUILD_DIR default build/release).
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 1 "$@"
build=$(cd "${1:-$root/build/release}" && pwd)
rate=${RATE:-1000}
seconds=${SECONDS_SENT:-10}
[[ "$rate" =~ ^[0-9]+$ ]] && ((rate >= 100 && rate <= 5000)) || { echo "RATE: 100 to 5000" >&2; exit 2; }
[[ "$seconds" =~ ^[0-9]+$ ]] && ((seconds >= 1 && seconds <= 30)) || { echo "SECONDS_SENT: 1 to 30" >&2; exit 2; }

source "$root/tools/lib/bench_sandbox.sh"
bench_sandbox "$0" "$build"

cat > "$work/vehicle.json" <<EOF
{"bus": "can0", "ecus": [{"vin": "1HGCM82633A004352", "calibration_id": "JMB*36761500",
  "cvn": "17 91 BC 82", "ecu_name": "ECM-EngineControl", "unsupported_nrc": "0x12",
  "pids": {"0C": "1A F8", "0D": "28", "05": "7B"},
  "stored_dtcs": ["P0133", "P0420"], "pending_dtcs": ["P0420"], "permanent_dtcs": ["P0300"]}]}
EOF
mkdir -p "$configs/default_config"
cat > "$configs/config.json" <<EOF
{"can_port": {"padding": 0, "BR": 500000},
 "live_page": {"sensors": [{"name": "ENGRPM", "show": 1}]},
 "show_dtc": {"STRDTC": 1, "PNDDTC": 1, "PRMDTC": 1}}
EOF
cp "$configs/config.json" "$configs/default_config/default_config.json"

wait_for() {  # wait_for FILE TEXT [SECONDS]
  local file=$1 text=$2 seconds=${3:-30}
  for ((t = 0; t < seconds * 100; t++)); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.01
  done
  echo "timed out waiting for '$text' in $file" >&2
  exit 1
}

mosquitto -c <("$root/tools/broker-config.sh") > "$work/mosquitto.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/1883) 2>/dev/null && break; sleep 0.05; done
stdbuf -oL mosquitto_sub -h 127.0.0.1 -t dt/app_to_ui/resp > "$work/replies.txt" &
pids+=($!)
"$build/bin/vcan-hub" can0 > "$work/hub.log" 2>&1 &
pids+=($!)
wait_for "$work/hub.log" "serving can0"
"$build/bin/ecu-sim" "$work/vehicle.json" < /dev/null > "$work/ecu.log" 2>&1 &
pids+=($!)
LD_PRELOAD="$build/lib/libvcan-preload.so" "$build/bin/obd-agent" > "$work/agent.log" 2>&1 &
pids+=($!)
wait_for "$work/replies.txt" '"SAVSUC"' 60

"$build/bin/command-flood" --rate "$rate" --seconds "$seconds"
echo "agent refusal lines: $(grep -cF 'Command queue full, command 1 refused' "$work/agent.log" || true)"
