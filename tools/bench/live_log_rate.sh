#!/usr/bin/env bash
# Lines per minute obd-agent and diag-panel write at their default level, the
# system started as ./run.sh starts it (tools/run-system.sh) with the
# two-ecus vehicle (an engine and a transmission ECU, as in most cars):
# first idle on the home page, then on the live page, reached by a tap sent
# through the X server. OBD_AGENT_DEBUG=1 or DIAG_PANEL_DEBUG=1 from the
# caller counts that program's debug lines too. Prints the figures; asserts
# nothing. Runs in private namespaces, like the system scenarios.
#   tools/bench/live_log_rate.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/bench/live_log_rate.sh
script_usage="Usage: tools/bench/live_log_rate.sh [BUILD_DIR]
Prints the lines per minute obd-agent and diag-panel write while idle and on
the live page, with the two-ecus vehicle (OBD_AGENT_DEBUG=1 and
DIAG_PANEL_DEBUG=1 count their debug lines too), in private namespaces
(BUILD_DIR default build/release). Needs Xvfb and xdotool.
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 1 "$@"
build=$(cd "${1:-$root/build/release}" && pwd)
for tool in Xvfb xdotool mosquitto_sub; do
  command -v "$tool" > /dev/null || { echo "$script_name: $tool is missing (tools/install-deps.sh test)" >&2; exit 1; }
done

source "$root/tools/lib/bench_sandbox.sh"
bench_sandbox "$0" "$build"
window=${OBD_BENCH_WINDOW:-60}  # seconds counted in each phase
run_dir="$work/run"
logs="$run_dir/logs"

wait_for() {  # wait_for FILE TEXT [SECONDS]
  local file=$1 text=$2 seconds=${3:-30}
  for ((t = 0; t < seconds * 20; t++)); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "$script_name: timed out waiting for '$text' in $file" >&2
  exit 1
}
lines() { wc -l < "$logs/$1.log"; }

# The run's own terminal output; DISPLAY cleared so that the panel runs on a
# private virtual display.
DISPLAY= OBD_RUN_DIR="$run_dir" "$root/tools/run-system.sh" "$build" --vehicle two-ecus \
  > "$work/run.txt" 2>&1 < /dev/null &
pids+=($!)
wait_for "$work/run.txt" "diag-panel (on display :" 60
display=$(sed -n 's/.*diag-panel (on display :\([0-9]*\);.*/\1/p' "$work/run.txt" | head -1)
stdbuf -oL mosquitto_sub -h 127.0.0.1 -t dt/app_to_ui/resp > "$work/replies.txt" &
pids+=($!)
# Idle: the vehicle identified, the panel on its home page.
wait_for "$logs/obd-agent.log" "Detected ECU with 11-bit mode." 60
wait_for "$work/replies.txt" '"ECU"' 30
startup_agent=$(lines obd-agent) startup_panel=$(lines diag-panel)
sleep "$window"
idle_agent=$(($(lines obd-agent) - startup_agent)) idle_panel=$(($(lines diag-panel) - startup_panel))

# The live page: a tap on the sidebar's second button (the gauge), at the
# left of the 1024x600 screen below the home button.
DISPLAY=":$display" xdotool mousemove 65 145 click 1
wait_for "$work/replies.txt" '"ENGRPM"' 30
before_agent=$(lines obd-agent) before_panel=$(lines diag-panel)
sleep "$window"
live_agent=$(($(lines obd-agent) - before_agent)) live_panel=$(($(lines diag-panel) - before_panel))
passes=$(grep -c '"ENGRPM"' "$work/replies.txt" || true)

settings="OBD_AGENT_DEBUG=${OBD_AGENT_DEBUG:-unset}, DIAG_PANEL_DEBUG=${DIAG_PANEL_DEBUG:-unset}"
echo "Log lines a minute, two-ecus vehicle ($settings; ${window} s a phase):"
printf '  %-10s start-up %5d lines   idle %5d/min   live page %5d/min\n' \
  obd-agent "$startup_agent" $((idle_agent * 60 / window)) $((live_agent * 60 / window)) \
  diag-panel "$startup_panel" $((idle_panel * 60 / window)) $((live_panel * 60 / window))
echo "  ($passes live replies in the live phase)"
