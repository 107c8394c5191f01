#!/usr/bin/env bash
# OBD figures of obd-agent against an ECU simulator that answers at once:
#   1. live pass time for n sensors (n = 1, 10, 56) over n x 100 ms (goal <= 1.02),
#      and for 56 sensors six PIDs a request over one PID a request (goal <= 0.2)
#   2. ECU's first answer to "SAVSUC" on a first start with a full scan (goal < 0.5 s)
#   3. peak resident memory (goal < 8 MiB) and CPU while idle with an ECU over
#      60 s (goal < 0.5 % of one core)
#   4. relay packet's publish to its GPIO line's change, median and maximum
#      over 100 packets (goal < 20 ms), on the GPIO stand-in
#   5. first answer to "SAVSUC" of an ECU that answers 4 of the 56 PIDs and
#      stays silent for the rest (a full scan)
#   6. live pass time for 10 sensors with an engine and a transmission ECU both
#      answering every request (goal <= 1.02, as with one)
#   7. live pass time with all 56 sensors chosen and an ECU supporting 14 (by
#      its bitmaps, silent for the rest) over a pass with exactly those 14
#      chosen (goal <= 1.10); the same with NRC 0x12 for the rest and for every
#      request holding one of them
#   8. first answer to "SAVSUC" of an ECU answering every request 150 ms late
#   9. the PID probe (first answer to "SAVSUC", every catalogue PID answered
#      10 ms after its request) six PIDs a request over one PID a request
# Prints the figures; asserts nothing. Runs in private namespaces (its own
# broker port, bus and /opt/quarn/configs), like the system scenarios.
#   tools/bench/obd_bench.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/bench/obd_bench.sh
script_usage="Usage: tools/bench/obd_bench.sh [BUILD_DIR]
Prints obd-agent's live pass (one and two ECUs), first-answer (full and sparse
scan), memory, idle CPU and relay latency figures against an ECU simulator and
the GPIO stand-in, in private namespaces (BUILD_DIR default build/release).
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 1 "$@"
build=$(cd "${1:-$root/build/release}" && pwd)

source "$root/tools/lib/bench_sandbox.sh"
bench_sandbox "$0" "$build"

catalogue=(04 05 0A 0B 0C 0D 0E 0F 10 11 22 2F 33 42 46 14 15 16 17 18 19 1A 1B 23 2C 2D 2E
           30 31 3C 3D 3E 3F 44 45 47 48 49 4A 4B 4C 4D 4E 06 07 08 09 21 32 43 5C 5D 5E 61 62 63)
keys=(ENGLD COLTMP FULPRS INTPRS ENGRPM SPD TMADV INTTMP MSFLRT THRTPS FULRPRS FLLVL THRPSB
      CNTMDVOL AMBTMP O2S1 O2S2 O2S3 O2S4 O2S5 O2S6 O2S7 O2S8 FRLDSL CMDEGR EGRE EVAPPRG WRMUPC
      DISCLR CTB1S1 CTB2S1 CTB1S2 CTB2S2 LMBRAT RELTHR THRPSB2 THRPSC THRPSD THRPSE THRPSF CMDTHR
      TMIL TCLR STFT1 LTFT1 STFT2 LTFT2 DISMIL EVPPRS ABSLOD OILTEMP INJTIM FULRAT DDTORQ ACTTORQ
      REFTORQ)

# A vehicle answering every catalogue PID without delay, each with as many
# data bytes as J1979 gives it (an answer to several PIDs is split by them).
one_byte=" 04 05 06 07 08 09 0A 0B 0D 0E 0F 11 2C 2D 2E 2F 30 33 45 46 47 48 49 4A 4B 4C 5C 61 62 "
pid_members=""
for pid in "${catalogue[@]}"; do
  bytes="12 34"
  [[ "$one_byte" == *" $pid "* ]] && bytes="12"
  pid_members+="${pid_members:+, }\"$pid\": \"$bytes\""
done
cat > "$work/vehicle.json" <<EOF
{"bus": "can0", "ecus": [{"vin": "1HGCM82633A004352", "calibration_id": "JMB*36761500",
  "cvn": "17 91 BC 82", "ecu_name": "ECM-EngineControl", "unsupported_nrc": "0x12",
  "pids": {$pid_members}}]}
EOF

# config.json with the first n catalogue sensors shown.
write_config() {
  local n=$1 sensors=""
  for ((i = 0; i < n; i++)); do
    sensors+="${sensors:+, }{\"name\": \"${keys[i]}\", \"show\": 1}"
  done
  mkdir -p "$configs/default_config"
  cat > "$configs/config.json" <<EOF
{"can_port": {"padding": 0, "BR": 500000}, "live_page": {"sensors": [$sensors]},
 "show_dtc": {"STRDTC": 1, "PNDDTC": 1, "PRMDTC": 1}}
EOF
  cp "$configs/config.json" "$configs/default_config/default_config.json"
}

wait_for() {  # wait_for FILE TEXT [COUNT] [SECONDS]
  local file=$1 text=$2 count=${3:-1} seconds=${4:-30}
  for ((t = 0; t < seconds * 100; t++)); do
    [ "$(grep -cF -- "$text" "$file" 2>/dev/null || true)" -ge "$count" ] && return 0
    sleep 0.01
  done
  echo "timed out waiting for '$text' in $file" >&2
  exit 1
}

# Arrival times (seconds) of the replies whose payload starts with PREFIX.
arrivals() {
  awk -v prefix="$1" 'index($0, "@") == 1 {
      split(substr($0, 2), f, "|"); if (index(f[2], prefix) == 1) print f[1] }' "$work/replies.txt"
}
# Arrival times of the live replies (their text begins with a line holding "{").
live_arrivals() {
  awk 'index($0, "@") == 1 { split(substr($0, 2), f, "|"); if (f[2] == "{") print f[1] }' \
    "$work/replies.txt"
}
status() { echo "{\"TYP\":1,\"CMD\":0,\"ERROR\":$2,\"DATA\":{\"msg\":\"$1\"}}"; }
send() { mosquitto_pub -h 127.0.0.1 -t dt/ui_to_app/cmd -m "{\"TYP\": 1, \"CMD\": $1}"; }

write_config 1
mosquitto -c <("$root/tools/broker-config.sh") > "$work/mosquitto.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/1883) 2>/dev/null && break; sleep 0.05; done
# Each message on lines of its own, the first one "@SECONDS|" ("@@" prints one "@").
stdbuf -oL mosquitto_sub -h 127.0.0.1 -t dt/app_to_ui/resp -F $'@@%U|%p\n' > "$work/replies.txt" &
pids+=($!)
"$build/bin/vcan-hub" can0 > "$work/hub.log" 2>&1 &
pids+=($!)
wait_for "$work/hub.log" "serving can0"
mkdir -p /run/gpio-sim
for chip in 4 3 0; do : > "/run/gpio-sim/gpiochip$chip"; done
LD_PRELOAD="$build/lib/libvcan-preload.so $build/lib/libgpio-sim.so" "$build/bin/obd-agent" \
  > "$work/agent.log" 2>&1 &
agent=$!
pids+=($agent)
wait_for "$work/agent.log" "successfully Subscribed topics"

# 2. First start: the vehicle joins an agent that is looking for it.
"$build/bin/ecu-sim" "$work/vehicle.json" < /dev/null > "$work/ecu.log" 2>&1 &
ecu=$!
pids+=($ecu)
wait_for "$work/replies.txt" "$(status SAVSUC 0)"
first=$(arrivals "$(status MODEDETECTED 0)" | head -1)
saved=$(arrivals "$(status SAVSUC 0)" | head -1)

# 1. Live passes, the configuration reloaded for each n.
# Seconds per live pass over the given sensor keys (the configuration reloaded first).
pass_seconds() {
  local passes=$1
  shift
  local sensors=""
  for key in "$@"; do sensors+="${sensors:+, }{\"name\": \"$key\", \"show\": 1}"; done
  cat > "$configs/config.json" <<EOF2
{"can_port": {"padding": 0, "BR": 500000}, "live_page": {"sensors": [$sensors]},
 "show_dtc": {"STRDTC": 1, "PNDDTC": 1, "PRMDTC": 1}}
EOF2
  local savsuc before
  savsuc=$(grep -cF -- "$(status SAVSUC 0)" "$work/replies.txt")
  send 10
  wait_for "$work/replies.txt" "$(status SAVSUC 0)" $((savsuc + 1))
  before=$(live_arrivals | wc -l)
  send 2
  for ((t = 0; t < 12000; t++)); do
    [ $(($(live_arrivals | wc -l) - before)) -ge $((passes + 2)) ] && break
    sleep 0.01
  done
  send 3
  live_arrivals | tail -n +$((before + 2)) | head -$((passes + 1)) |
    awk 'NR == 1 { first = $1 } { last = $1; count = NR } END { printf "%.4f", (last - first) / (count - 1) }'
}

live_ratio() {  # live_ratio N PASSES: pass time of the first N sensors over N x 100 ms
  local n=$1
  pass_seconds "$2" "${keys[@]:0:n}" | awk -v n="$n" '{ printf "%.4f", $1 / (n * 0.1) }'
}
ratio1=$(live_ratio 1 20)
ratio10=$(live_ratio 10 10)
ratio56=$(live_ratio 56 4)

# 3. Idle with the ECU present: CPU over 60 s, then the peak resident size.
sleep 2
ticks() { awk '{ print $14 + $15 }' "/proc/$agent/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep 60
t1=$(ticks)
cpu=$(awk -v d=$((t1 - t0)) -v hz="$hz" 'BEGIN { printf "%.3f", d / hz / 60 * 100 }')
hwm=$(awk '/VmHWM/ { printf "%.2f", $2 / 1024 }' "/proc/$agent/status")
beats=$(arrivals "$(status ECU 0)" | wc -l)

# 4. Relay packets, one after the other's line change.
wait_for "$work/agent.log" "DO_INFO: GPIO initialized"
relays=$("$build/bin/relay-latency" --count 100 --chips /run/gpio-sim)

# Another vehicle on the bus: the agent loses the first one ("NOECU") and
# then finds this one.
swap_vehicle() {
  local lost
  lost=$(grep -cF -- "$(status NOECU 1)" "$work/replies.txt" || true)
  kill "$ecu"
  wait "$ecu" 2>/dev/null || true
  wait_for "$work/replies.txt" "$(status NOECU 1)" $((lost + 1)) 30
  "$build/bin/ecu-sim" "$1" < /dev/null > "$work/ecu-$(basename "$1" .json).log" 2>&1 &
  ecu=$!
  pids+=($ecu)
}

# Puts the vehicle of FILE on the bus and waits for its full scan; its first
# answer's and its "SAVSUC"'s arrival times in scan_first and scan_saved.
scan_vehicle() {
  local modes savsucs
  modes=$(arrivals "$(status MODEDETECTED 0)" | wc -l)
  savsucs=$(arrivals "$(status SAVSUC 0)" | wc -l)
  swap_vehicle "$1"
  wait_for "$work/replies.txt" "$(status SAVSUC 0)" $((savsucs + 1)) 120
  scan_first=$(arrivals "$(status MODEDETECTED 0)" | sed -n "$((modes + 1))p")
  scan_saved=$(arrivals "$(status SAVSUC 0)" | sed -n "$((savsucs + 1))p")
}
# 5. Four PIDs answered, the other 52 never: another VIN, so a full scan.
cat > "$work/vehicle4.json" <<EOF
{"bus": "can0", "ecus": [{"vin": "WVWZZZ1JZXW000004", "calibration_id": "JMB*36761504",
  "cvn": "17 91 BC 84", "ecu_name": "ECM-EngineControl",
  "pids": {"04": "33", "05": "7B", "0C": "1A F8", "0D": "28"}}]}
EOF
scan_vehicle "$work/vehicle4.json"
first4=$scan_first saved4=$scan_saved

# 6. Two ECUs answering every request, the transmission a few ms after the engine.
cat > "$work/vehicle2.json" <<EOF
{"bus": "can0", "ecus": [{"vin": "1HGCM82633A004352", "calibration_id": "JMB*36761500",
  "cvn": "17 91 BC 82", "ecu_name": "ECM-EngineControl", "unsupported_nrc": "0x12",
  "pids": {$pid_members}},
 {"name": "transmission", "response_id": "0x7E9", "delay_ms": 3, "calibration_id": "TCM*20471133",
  "unsupported_nrc": "0x12", "pids": {$pid_members}}]}
EOF
savsucs=$(arrivals "$(status SAVSUC 0)" | wc -l)
swap_vehicle "$work/vehicle2.json"
wait_for "$work/replies.txt" "$(status SAVSUC 0)" $((savsucs + 1)) 90
ratio_two=$(live_ratio 10 10)

# 6. The same 56 sensors from an ECU that takes one PID a request: today's
# single-PID pass, against which the shared requests of section 1 are measured.
cat > "$work/vehicle1.json" <<EOF
{"bus": "can0", "ecus": [{"vin": "1HGCM82633A004352", "calibration_id": "JMB*36761500",
  "cvn": "17 91 BC 82", "ecu_name": "ECM-EngineControl", "unsupported_nrc": "0x12",
  "multi_pid": false, "pids": {$pid_members}}]}
EOF
savsucs=$(arrivals "$(status SAVSUC 0)" | wc -l)
swap_vehicle "$work/vehicle1.json"
wait_for "$work/replies.txt" "$(status SAVSUC 0)" $((savsucs + 1)) 90
ratio56_single=$(live_ratio 56 4)
multi=$(awk -v a="$ratio56" -v b="$ratio56_single" 'BEGIN { printf "%.3f", a / b }')

# A vehicle of one ECU with its own VIN (so that it is scanned) and the members given.
sparse_vehicle() {  # sparse_vehicle FILE VIN EXTRA_MEMBERS PID...
  local file=$1 vin=$2 extra=$3 members=""
  shift 3
  for pid in "$@"; do
    local bytes="12 34"
    [[ "$one_byte" == *" $pid "* ]] && bytes="12"
    members+="${members:+, }\"$pid\": \"$bytes\""
  done
  cat > "$file" <<EOF2
{"bus": "can0", "ecus": [{"vin": "$vin", "calibration_id": "JMB*36761514",
  "cvn": "17 91 BC 14", "ecu_name": "ECM-EngineControl" $extra, "pids": {$members}}]}
EOF2
}
key_of() {  # the short key of a catalogue PID
  for ((i = 0; i < ${#catalogue[@]}; i++)); do [ "${catalogue[i]}" = "$1" ] && echo "${keys[i]}"; done
  return 0
}

# 7. 56 chosen, 14 supported; against exactly the 14 chosen.
fourteen=(04 05 0B 0C 0D 0E 0F 10 11 2F 33 46 5C 06)
fourteen_keys=()
for pid in "${fourteen[@]}"; do fourteen_keys+=("$(key_of "$pid")"); done
sparse_vehicle "$work/vehicle14.json" WVWZZZ1JZXW000014 "" "${fourteen[@]}"
scan_vehicle "$work/vehicle14.json"
sparse_all=$(pass_seconds 4 "${keys[@]}")
sparse_own=$(pass_seconds 4 "${fourteen_keys[@]}")
sparse_vehicle "$work/vehicle14nrc.json" WVWZZZ1JZXW000015 \
  ', "unsupported_nrc": "0x12", "shared_unsupported_nrc": "0x12"' "${fourteen[@]}"
scan_vehicle "$work/vehicle14nrc.json"
nrc_all=$(pass_seconds 4 "${keys[@]}")
nrc_own=$(pass_seconds 4 "${fourteen_keys[@]}")

# 8. Every answer 150 ms late (another VIN: a full scan).
sparse_vehicle "$work/vehicle-slow.json" WVWZZZ1JZXW000150 ', "delay_ms": 150' "${catalogue[@]}"
scan_vehicle "$work/vehicle-slow.json"
first_slow=$scan_first saved_slow=$scan_saved
lost_slow=$(arrivals "$(status NOECU 1)" | awk -v t="$first_slow" '$1 > t' | wc -l)

# 9. The probe of every catalogue PID from an ECU taking 10 ms an answer (on
# the stand-in an answer takes well under 1 ms, too little to tell the
# requests apart), six PIDs a request and one a request (shared ones refused).
sparse_vehicle "$work/vehicle-probe6.json" WVWZZZ1JZXW000006 ', "delay_ms": 10' "${catalogue[@]}"
scan_vehicle "$work/vehicle-probe6.json"
first_six=$scan_first saved_six=$scan_saved
sparse_vehicle "$work/vehicle-single.json" WVWZZZ1JZXW000001 ', "delay_ms": 10, "multi_pid": false' \
  "${catalogue[@]}"
scan_vehicle "$work/vehicle-single.json"
first_single=$scan_first saved_single=$scan_saved

echo "live pass / (n x 100 ms):  n=1 $ratio1   n=10 $ratio10   n=56 $ratio56   (goal <= 1.02)"
echo "  with two ECUs:           n=10 $ratio_two   (goal <= 1.02)"
awk -v a="$first" -v b="$saved" 'BEGIN { printf "first answer to SAVSUC:    %.3f s   (goal < 0.5 s)\n", b - a }'
echo "peak resident memory:      $hwm MiB   (goal < 8 MiB)"
echo "idle CPU over 60 s:        $cpu % of one core   (goal < 0.5 %; $beats heartbeats seen)"
echo "relay packet to GPIO line: $relays   (goal < 20 ms)"
awk -v a="$first4" -v b="$saved4" 'BEGIN { printf "first answer to SAVSUC, 4 of 56 PIDs answered: %.3f s\n", b - a }'
echo "live pass of 56 sensors, six PIDs a request / one a request: $multi   (goal <= 0.2; one a request: $ratio56_single of 56 x 100 ms)"
awk -v a="$sparse_all" -v b="$sparse_own" 'BEGIN { printf "live pass, 56 chosen / the 14 supported chosen: %.3f   (goal <= 1.10; %.3f s / %.3f s)\n", a / b, a, b }'
awk -v a="$nrc_all" -v b="$nrc_own" 'BEGIN { printf "  the same, NRC 0x12 for the rest:             %.3f   (goal <= 1.10; %.3f s / %.3f s)\n", a / b, a, b }'
awk -v a="$first_slow" -v b="$saved_slow" -v l="$lost_slow" 'BEGIN { printf "first answer to SAVSUC, every answer 150 ms late: %.3f s   (NOECU meanwhile: %d)\n", b - a, l }'
awk -v a="$first_six" -v b="$saved_six" -v c="$first_single" -v d="$saved_single" 'BEGIN { printf "probe (first answer to SAVSUC, 10 ms an answer), six PIDs a request / one a request: %.3f   (%.3f s / %.3f s)\n", (b - a) / (d - c), b - a, d - c }'
