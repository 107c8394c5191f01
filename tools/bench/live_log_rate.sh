#!/usr/bin/env bash
# Lines obd-agent writes per minute while the live page shows three sensors,
# with an engine and a transmission ECU on the bus (as in most cars).
# Debug lines are counted only when the caller sets OBD_AGENT_DEBUG=1.
# Prints the figure; asserts nothing. Runs in private namespaces, like the
# system scenarios.
#   tools/bench/live_log_rate.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/bench/live_log_rate.sh
script_usage="Usage: tools/bench/live_log_rate.sh [BUILD_DIR]
Prints the lines per minute obd-agent writes while the live page shows three
sensors (OBD_AGENT_DEBUG=1 counts its debug lines too), in private namespaces
(BUILD_DIR default build/release).
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 1 "$@"
build=$(cd "${1:-$root/build/release}" && pwd)

source "$root/tools/lib/bench_sandbox.sh"
bench_sandbox "$0" "$build"
window=30  # seconds of live data counted

cat > "$work/vehicle.json" <<EOF
{"bus": "can0", "ecus": [{"vin": "1HGCM82633A004352", "calibration_id": "JMB*36761500",
  "cvn": "17 91 BC 82", "ecu_name": "ECM-EngineControl", "unsupported_nrc": "0x12",
  "pids": {"0C": "1A F8", "0D": "28", "05": "7B"}},
 {"name": "transmission", "response_id": "0x7E9", "delay_ms": 3, "calibration_id": "TCM*20471133",
  "unsupported_nrc": "0x12", "pids": {"0C": "1A F8", "0D": "28", "05": "7B"}}]}
EOF
mkdir -p "$configs/default_config"
cat > "$configs/config.json" <<EOF
{"can_port": {"padding": 0, "BR": 500000},
 "live_page": {"sensors": [{"name": "ENGRPM", "show": 1}, {"name": "SPD", "show": 1},
                           {"name": "COLTMP", "show": 1}]},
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
send() { mosquitto_pub -h 127.0.0.1 -t dt/ui_to_app/cmd -m "{\"TYP\": 1, \"CMD\": $1}"; }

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

send 2
wait_for "$work/replies.txt" '"ENGRPM"'
before=$(wc -l < "$work/agent.log")
sleep "$window"
after=$(wc -l < "$work/agent.log")
send 3
passes=$(grep -c '"ENGRPM"' "$work/replies.txt")
echo "agent log on the live page, three sensors: $(((after - before) * 60 / window)) lines a minute" \
     "(OBD_AGENT_DEBUG=${OBD_AGENT_DEBUG:-unset}; $passes live replies in all)"
