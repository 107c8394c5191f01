# Helpers of the kernel tier's scenarios (sourced by vm-main.sh inside the
# VM). Every wait is bounded; a scenario fails with the first unmet check.

CMD_TOPIC=dt/ui_to_app/cmd
RELAY_LINES=(  # relay: chip offset
  "4 10" "4 11" "3 31" "4 0" "3 27" "3 26" "4 14" "3 25" "4 13" "0 20" "0 21" "0 13")
GROUP_DIR=""
AGENT_PID="" ECU_PID="" CANDUMP_PID="" MQTT_PID=""

# --- checks and waits ------------------------------------------------------

fail() { echo "$*" >> "$GROUP_DIR/failure"; say "  check failed: $*"; return 1; }

lines_of() { [ -f "$1" ] && wc -l < "$1" || echo 0; }

# found FILE FROM PATTERN [COUNT]: COUNT lines after line FROM match PATTERN.
found() {
  local n
  n=$(tail -n +"$(( $2 + 1 ))" "$1" 2>/dev/null | grep -c -E -- "$3")
  [ "$n" -ge "${4:-1}" ]
}

# wait_for FILE FROM PATTERN SECONDS [COUNT]
wait_for() {
  local deadline=$(( $(date +%s) + $4 ))
  until found "$1" "$2" "$3" "${5:-1}"; do
    [ "$(date +%s)" -ge "$deadline" ] && { fail "no '$3' in $(basename "$1") within $4 s"; return 1; }
    sleep 0.2
  done
}

# mqtt_mark / agent_mark: where a scenario step starts reading.
mqtt_mark() { lines_of "$GROUP_DIR/mqtt.log"; }
agent_mark() { lines_of "$GROUP_DIR/agent.log"; }
wait_mqtt() { wait_for "$GROUP_DIR/mqtt.log" "$@"; }
wait_agent() { wait_for "$GROUP_DIR/agent.log" "$@"; }
status_word() { echo "\"msg\":\"$1\""; }

publish() { mosquitto_pub -h 127.0.0.1 "${SEND_AUTH[@]}" -q 1 -t "$CMD_TOPIC" -m "$1"; }
send_command() { publish "{\"TYP\": 1, \"CMD\": $1}"; }

# --- the system under test -------------------------------------------------

unit_file() {
  local f
  for f in /usr/local/lib/systemd/system/obd-agent.service /usr/lib/systemd/system/obd-agent.service; do
    [ -f "$f" ] && { echo "$f"; return; }
  done
}
unit_value() { sed -n "s/^$1=//p" "$(unit_file)" | head -n 1; }

# The installed broker refuses clients without a login: the tier's recorder
# and sender get logins of their own (read and write on dt/#), added inside
# the VM only; the services keep the logins and ACL the package made.
REC_AUTH=() SEND_AUTH=()
add_tier_logins() {
  local passwd=/etc/mosquitto/quarn/passwd acl=/etc/mosquitto/quarn/acl who secret
  [ -f "$passwd" ] || return 0
  for who in rec send; do
    secret=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    mosquitto_passwd -b "$passwd" "kernel-tier-$who" "$secret" || return 1
    printf '\nuser kernel-tier-%s\ntopic readwrite dt/#\n' "$who" >> "$acl"
    if [ $who = rec ]; then REC_AUTH=(-u kernel-tier-rec -P "$secret")
    else SEND_AUTH=(-u kernel-tier-send -P "$secret"); fi
  done
}

start_broker() {
  install -d -o mosquitto -g mosquitto /run/mosquitto /var/log/mosquitto
  add_tier_logins || return 1
  mosquitto -c /etc/mosquitto/mosquitto.conf -d || return 1
  local i
  for i in $(seq 50); do
    mosquitto_pub -h 127.0.0.1 "${SEND_AUTH[@]}" -t dt/kernel-tier/probe -m up 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# The bank of gpiochipN is bankN; each has 32 lines.
GPIO_SIM=/sys/kernel/config/gpio-sim/relays
setup_gpio_sim() {
  mkdir "$GPIO_SIM" || return 1
  local b
  for b in 0 1 2 3 4; do
    mkdir "$GPIO_SIM/bank$b" && echo 32 > "$GPIO_SIM/bank$b/num_lines" || return 1
  done
  echo 1 > "$GPIO_SIM/live" || return 1
  for b in 0 1 2 3 4; do
    [ "$(cat "$GPIO_SIM/bank$b/chip_name")" = "gpiochip$b" ] || return 1
    chmod 0600 "/dev/gpiochip$b" && chown root:root "/dev/gpiochip$b"
  done
}

# What the udev rule of the package gives the chips.
apply_udev_mode() {
  local rule group mode b
  rule=$(ls /etc/udev/rules.d/60-obd-gpio.rules /usr/local/lib/udev/rules.d/60-obd-gpio.rules \
           /usr/lib/udev/rules.d/60-obd-gpio.rules /lib/udev/rules.d/60-obd-gpio.rules 2>/dev/null | head -n 1)
  [ -n "$rule" ] || { fail "udev rule 60-obd-gpio.rules not installed"; return 1; }
  group=$(grep -o 'GROUP="[^"]*"' "$rule" | cut -d'"' -f2)
  mode=$(grep -o 'MODE="[^"]*"' "$rule" | cut -d'"' -f2)
  for b in 0 1 2 3 4; do chgrp "$group" "/dev/gpiochip$b" && chmod "$mode" "/dev/gpiochip$b"; done
}

line_value() { cat "/sys/devices/platform/$(cat $GPIO_SIM/dev_name)/gpiochip$1/sim_gpio$2/value"; }

# relay_levels: the twelve line levels, DO0 first.
relay_levels() {
  local r out=""
  for r in "${RELAY_LINES[@]}"; do out+="$(line_value $r)"; done
  echo "$out"
}

wait_levels() {
  local deadline=$(( $(date +%s) + $2 ))
  until [ "$(relay_levels)" = "$1" ]; do
    [ "$(date +%s)" -ge "$deadline" ] && { fail "relay levels $(relay_levels), expected $1"; return 1; }
    sleep 0.2
  done
}

relay_packet() {
  publish "{\"TYP\": 2, \"CMD\": 1, \"DATA\": {\"method\": \"status\", \"params\": {\"msgid\": \"do_val\", \"DO\": {$1}}}}"
}

# start_group NAME VEHICLE: broker probe, candump, ecu-sim on can1, and the
# agent as its unit runs it (user, groups, working directory, program).
start_group() {
  GROUP_DIR=$logs/$1
  mkdir -p "$GROUP_DIR"
  : > "$GROUP_DIR/agent.log"
  mosquitto_sub -h 127.0.0.1 "${REC_AUTH[@]}" -v -t 'dt/#' > "$GROUP_DIR/mqtt.log" 2>&1 &
  MQTT_PID=$!
  candump -ta -x -e 'any,0:0,#FFFFFFFF' > "$GROUP_DIR/candump.log" 2>&1 &
  CANDUMP_PID=$!
  "$build/bin/ecu-sim" --socketcan can1 "$here/vehicles/$2" > "$GROUP_DIR/ecu-sim.log" 2>&1 &
  ECU_PID=$!
  wait_for "$GROUP_DIR/ecu-sim.log" 0 "ecu-sim: ready on can1" 10 || return 1
  # Both recorders are listening once a marker has reached each of them.
  marked "$GROUP_DIR/mqtt.log" "^dt/kernel-tier/marker $1" \
    mosquitto_pub -h 127.0.0.1 "${SEND_AUTH[@]}" -t dt/kernel-tier/marker -m "$1" || return 1
  marked "$GROUP_DIR/candump.log" "can1 +TX - - +123 +\[3\] +C0 FF EE" cansend can1 123#C0FFEE
}

# marked FILE PATTERN COMMAND...: runs the command until FILE shows PATTERN
# (a recorder that was not listening yet missed the earlier ones); 10 s at most.
marked() {
  local file=$1 pattern=$2 i
  shift 2
  for i in $(seq 50); do
    "$@" > /dev/null 2>&1
    sleep 0.2
    found "$file" 0 "$pattern" && return 0
  done
  fail "no '$pattern' in $(basename "$file"): its recorder is not listening"
}

# setpriv's form of the unit's capability lines: CAP_NET_ADMIN -> +net_admin.
unit_caps() {
  local cap out=""
  for cap in $(unit_value "$1"); do out+="${out:+,}+$(echo "${cap#CAP_}" | tr 'A-Z' 'a-z')"; done
  echo "$out"
}

# start_agent [no-caps]: the agent as its unit runs it (user, groups, working
# folder, environment, ambient capabilities, bounding set, no new privileges);
# with no-caps, without its capability.
start_agent() {
  local user group supp dir exe ambient bounding
  user=$(unit_value User) group=$(unit_value Group) supp=$(unit_value SupplementaryGroups)
  dir=$(unit_value WorkingDirectory) exe=$(unit_value ExecStart)
  ambient=$(unit_caps AmbientCapabilities) bounding=$(unit_caps CapabilityBoundingSet)
  [ "${1:-}" = no-caps ] && ambient=""
  local privs=(--reuid "$user" --regid "$group" --groups "${supp// /,}" --bounding-set "-all${bounding:+,$bounding}")
  [ -n "$ambient" ] && privs+=(--inh-caps "$ambient" --ambient-caps "$ambient")
  [ "$(unit_value NoNewPrivileges)" = yes ] && privs+=(--no-new-privs)
  # setpriv changes identity and execs: the agent itself gets the signals.
  local envs=()
  mapfile -t envs < <(sed -n 's/^Environment=//p' "$(unit_file)")
  (cd "$dir" && exec env "${envs[@]}" setpriv "${privs[@]}" -- "$exe") \
    >> "$GROUP_DIR/agent.log" 2>&1 &
  AGENT_PID=$!
}

stop_agent() {
  [ -n "$AGENT_PID" ] || return 0
  kill -TERM "$AGENT_PID" 2>/dev/null
  local i
  for i in $(seq 100); do kill -0 "$AGENT_PID" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$AGENT_PID" 2>/dev/null
  wait "$AGENT_PID" 2>/dev/null
  AGENT_PID=""
}

end_group() {
  stop_agent
  cp /var/log/mosquitto/mosquitto.log "$GROUP_DIR/mosquitto.log" 2>/dev/null
  local p
  for p in $ECU_PID $CANDUMP_PID $MQTT_PID; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  ECU_PID="" CANDUMP_PID="" MQTT_PID=""
}

# run_scenario NAME: runs scenario_NAME and records its result.
run_scenario() {
  local t0=$(date +%s)
  rm -f "$GROUP_DIR/failure"
  say "scenario $1"
  if "scenario_$1" && [ ! -f "$GROUP_DIR/failure" ]; then
    echo "PASS $1 ($(( $(date +%s) - t0 )) s)" >> "$results"
  else
    echo "FAIL $1 ($(( $(date +%s) - t0 )) s): $(head -n 1 "$GROUP_DIR/failure" 2>/dev/null)" >> "$results"
  fi
}
