#!/usr/bin/env bash
# diag-panel against a real broker on 127.0.0.1:1883 in a private network
# namespace: it announces itself with CMD 3 and the retained CMD 11, again
# after the broker restarts, and a status packet changes its ECU indicator.
# Usage: panel_system_test.sh DIAG_PANEL_PROGRAM
set -euo pipefail
if [ -z "${PANEL_SYSTEM_TEST_INNER:-}" ]; then
  export PANEL_SYSTEM_TEST_INNER=1
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare --net); else ns=(unshare -rn); fi
  exec "${ns[@]}" xvfb-run -a -s "-screen 0 1024x600x24" "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/screen_lib.sh"
program=$(realpath "$1")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- panel"; cat "$work/panel.log"; echo "--- seen"; cat "$work/seen"; exit 1; }

ip link set lo up
# A lasting session for the observer, so that nothing the panel sends while
# it is away, across the broker's restart too, is lost.
cat > "$work/broker.conf" <<CONF
user $(id -un)
listener 1883
allow_anonymous true
persistence true
persistence_location $work/
queue_qos0_messages true
CONF
broker_up() { mosquitto_pub -h 127.0.0.1 -t probe -n 2>/dev/null; }
start_broker() {
  mosquitto -c "$work/broker.conf" > "$work/broker.log" 2>&1 &
  broker=$!
  pids+=("$broker")
  wait_for 10 broker_up || fail "broker does not start"
}
start_broker
mosquitto_sub -h 127.0.0.1 -i panel-observer -c -q 1 -t dt/ui_to_app/cmd > "$work/seen" &
pids+=($!)
# Subscribed once a marker sent through the broker comes back.
observer_ready() {
  mosquitto_pub -h 127.0.0.1 -t dt/ui_to_app/cmd -m observer-ready && grep -q observer-ready "$work/seen"
}
wait_for 10 observer_ready || fail "observer does not subscribe"
commands() { grep -v observer-ready "$work/seen"; }

(cd "$(dirname "$program")" && exec env QT_QPA_PLATFORM=xcb "$program") > "$work/panel.log" 2>&1 &
pids+=($!)

announced_times() {
  [ "$(grep -c -x '{"TYP": 1, "CMD": 3}' "$work/seen")" -ge "$1" ] &&
    [ "$(grep -c -x '{"TYP": 1, "CMD": 11}' "$work/seen")" -ge "$1" ]
}
wait_for 20 announced_times 1 || fail "no CMD 3 and CMD 11 after start"
[ "$(commands | head -2 | tr '\n' ' ')" = '{"TYP": 1, "CMD": 3} {"TYP": 1, "CMD": 11} ' ] ||
  fail "start-up commands out of order"
retained=$(mosquitto_sub -h 127.0.0.1 -t dt/ui_to_app/cmd --retained-only -C 1 -W 3)
[ "$retained" = '{"TYP": 1, "CMD": 11}' ] || fail "CMD 11 not retained: '$retained'"

wait_for 20 painted "$work/start.png" || fail "panel window blank"
read -r r g b < <(pixel "$work/start.png" 70 435)
[ "$r" -gt 200 ] && [ "$g" -lt 160 ] || fail "indicator not red at start ($r $g $b)"

# A status packet of the agent paints the indicator green.
mosquitto_pub -h 127.0.0.1 -t dt/app_to_ui/resp -m '{"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}}'
indicator_green() {
  screenshot "$work/ecu.png" && read -r r g b < <(pixel "$work/ecu.png" 70 435) &&
    [ "$g" -gt 200 ] && [ "$r" -lt 200 ]
}
wait_for 10 indicator_green || fail "indicator did not turn green"

kill "$broker"; wait "$broker" 2>/dev/null || true
wait_for 10 grep -q 'Disconnected from broker' "$work/panel.log" || fail "panel did not notice the broker stop"
start_broker
wait_for 30 announced_times 2 || fail "no CMD 3 and CMD 11 after the broker restarted"
[ "$(commands | tail -2 | tr '\n' ' ')" = '{"TYP": 1, "CMD": 3} {"TYP": 1, "CMD": 11} ' ] ||
  fail "commands after the restart out of order"
echo "PASS: panel announced itself twice and followed the agent's status"
