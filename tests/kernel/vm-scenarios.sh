# The kernel tier's scenarios (sourced by vm-main.sh inside the VM), in
# groups that share one agent. Each scenario_NAME returns non-zero or records
# a failure (vm-lib.sh fail) when a check is not met.

GROUP_A=(relays_retried startup_11bit relay_packet two_ecus dtc_read_clear live_data
         link_down_during_live link_down_idle quiet_bus_cause can0_recreated refused_bitrate
         capability_missing relays_off_on_sigterm)
HOLDER_PID=""
CONFIG=/opt/quarn/configs/config.json

wanted_any() {
  local s
  for s in "$@"; do [[ " $WANTED " == *" $s "* ]] && return 0; done
  return 1
}

candump_has() { grep -qE -- "$1" "$GROUP_DIR/candump.log" || fail "candump shows no '$1'"; }
agent_has() { grep -qE -- "$1" "$GROUP_DIR/agent.log" || fail "agent log shows no '$1'"; }
can0_pci() { basename "$(readlink -f /sys/class/net/can0/device)"; }
wait_path() {  # wait_path present|absent PATH SECONDS
  local deadline=$(( $(date +%s) + $3 ))
  while :; do
    if [ "$1" = present ]; then [ -e "$2" ] && return 0; else [ -e "$2" ] || return 0; fi
    [ "$(date +%s)" -ge "$deadline" ] && { fail "$2 not $1 within $3 s"; return 1; }
    sleep 0.2
  done
}
set_bitrate() { runuser -u "$(unit_value User)" -- sed -i -E "s/\"BR\": *[0-9]+/\"BR\": $1/" "$CONFIG"; }
# The start-up words of the agent, after FROM, in order.
startup_done() {
  wait_mqtt "$1" "$(status_word SAVSUC)" "$2" || return 1
  local words
  words=$(tail -n +"$(( $1 + 1 ))" "$GROUP_DIR/mqtt.log" | grep -oE '"msg":"(MODEDETECTED|GOTINFO|GOTPID|SAVSUC)"' |
          tr -d '"' | sed 's/msg://' | tr '\n' ' ')
  [[ "$words" == *"MODEDETECTED GOTINFO GOTPID SAVSUC"* ]] || fail "start-up words: $words"
}

# --- group A: an 11-bit vehicle; the relay chips start without the udev mode
# and with a line held by another process.

scenario_relays_retried() {
  wait_agent 0 "DO_ERROR: Failed to open gpiochip4: Permission denied" 20 2 || return 1
  local m
  m=$(agent_mark)
  apply_udev_mode || return 1
  wait_agent "$m" "DO_ERROR: Failed to request lines on chip3: Device or resource busy" 20 2 || return 1
  kill "$HOLDER_PID"; wait "$HOLDER_PID" 2>/dev/null; HOLDER_PID=""
  wait_agent "$m" "DO_INFO: GPIO initialized, all 12 relays set HIGH." 20 || return 1
  wait_levels 111111111111 5
}

scenario_startup_11bit() {
  startup_done 0 120 || return 1
  agent_has "Detected ECU with 11-bit mode"
  # The VIN came as a first frame and two consecutive frames, after the
  # agent's one flow control to 0x7E0.
  candump_has "can0 +RX - - +7E8 +\[8\] +10 14 49 02 01"
  candump_has "can0 +TX - - +7E0 +\[8\] +30 00 00"
  candump_has "can0 +RX - - +7E8 +\[8\] +22 "
  grep -q "1HGCM82633A004352" /opt/quarn/configs/ecu_info.json || fail "VIN not in ecu_info.json"
}

scenario_relay_packet() {
  wait_agent 0 "DO_INFO: GPIO initialized" 30 || return 1
  relay_packet '"DO2": 1'
  wait_levels 110111111111 5 || return 1
  relay_packet '"DO2": 0, "DO7": 1'
  wait_levels 111111101111 5 || return 1
  relay_packet '"DO7": 0, "DO11": 1'
  wait_levels 111111111110 5 || return 1
  relay_packet '"DO11": 0'
  wait_levels 111111111111 5
}

# The transmission ECU (0x7E9) answers a few ms after the engine: its stored
# code is in the same reply, and the live values stay the engine's.
scenario_two_ecus() {
  startup_done 0 120 || return 1
  local m reply
  m=$(mqtt_mark)
  send_command 3
  send_command 1
  wait_mqtt "$m" '"CMD":1,"DATA":\{"STRDTC":\[' 60 || return 1
  reply=$(tail -n +"$(( m + 1 ))" "$GROUP_DIR/mqtt.log" | grep -m 1 '"CMD":1,"DATA":{"STRDTC":\[')
  [[ "$reply" == *'"P0133"'* && "$reply" == *'"P0420"'* && "$reply" == *'"P0730"'* ]] ||
    fail "DTC reply without both ECUs' stored codes: $reply"
  candump_has "can0 +RX - - +7E9 +\[8\] +[0-9A-F]{2} 43"
  m=$(mqtt_mark)
  send_command 2
  wait_mqtt "$m" '"CMD": 2,' 40 2 || return 1
  # Engine 0x1AF8 / 4 = 1726 rpm at 40 km/h; the transmission says 1664 rpm at 39.
  local rpm
  rpm=$(tail -n +"$(( m + 1 ))" "$GROUP_DIR/mqtt.log" | grep -E '"(ENGRPM|SPD)":' | sort -u | tr -d ' \n')
  [ "$rpm" = '"ENGRPM":1726.00,"SPD":40.00,' ] || fail "live values not the engine's alone: $rpm"
  send_command 3
}

scenario_dtc_read_clear() {
  startup_done 0 120 || return 1
  local m
  m=$(mqtt_mark)
  send_command 3
  send_command 1
  wait_mqtt "$m" '"CMD":1,"DATA":\{"STRDTC":\[' 60 || return 1
  local reply
  reply=$(tail -n +"$(( m + 1 ))" "$GROUP_DIR/mqtt.log" | grep -m 1 '"CMD":1,"DATA":{"STRDTC":\[')
  [[ "$reply" == *'"P0133"'* && "$reply" == *'"PNDDTC":["P0420"]'* && "$reply" == *'"PRMDTC":["P0420"]'* ]] ||
    fail "DTC reply: $reply"
  m=$(mqtt_mark)
  send_command 4
  wait_mqtt "$m" "$(status_word DTC_CLEARED)" 90 || return 1
  # "Response pending" before the answers: once for the stored codes, twice
  # before the positive answer to the clear.
  candump_has "can0 +RX - - +7E8 +\[8\] +03 7F 03 78"
  [ "$(grep -cE "can0 +RX - - +7E8 +\[8\] +03 7F 04 78" "$GROUP_DIR/candump.log")" -ge 2 ] ||
    fail "fewer than two 7F 04 78 answers on can0"
  candump_has "can0 +RX - - +7E8 +\[8\] +01 44"
  send_command 3
}

scenario_live_data() {
  startup_done 0 120 || return 1
  local m
  m=$(mqtt_mark)
  send_command 2
  wait_mqtt "$m" '"CMD": 2,' 40 3
}

# Live data stays on (from live_data, or started here).
scenario_link_down_during_live() {
  local m
  m=$(mqtt_mark)
  send_command 2
  wait_mqtt "$m" '"CMD": 2,' 40 || return 1
  m=$(agent_mark)
  ip link set can0 down
  wait_agent "$m" "CAN link lost \(interface down\)" 20 || return 1
  ip link set can0 up
  wait_agent "$m" "OBD2_INFO : CAN link restored." 20 || return 1
  local after
  after=$(mqtt_mark)
  wait_mqtt "$after" '"CMD": 2,' 40 2
}

scenario_link_down_idle() {
  send_command 3
  wait_mqtt "$(mqtt_mark)" "$(status_word ECU)" 20 || return 1   # a heartbeat: the thread is idle
  local m a
  m=$(mqtt_mark) a=$(agent_mark)
  ip link set can0 down
  wait_agent "$a" "CAN link lost \(interface down\)" 20 || return 1
  ip link set can0 up
  wait_mqtt "$m" "$(status_word ECU)" 20
}

# The vehicle falls silent on a working bus (the ignition off): the
# controller, asked through netlink, is error-active and the requests are
# carried, so "NOECU" names a quiet bus; the vehicle back: "ECU".
scenario_quiet_bus_cause() {
  local m
  m=$(mqtt_mark)
  kill -USR1 "$ECU_PID"
  wait_mqtt "$m" '"msg":"NOECU","CAUSE":"quiet_bus"' 30 || return 1
  m=$(mqtt_mark)
  kill -USR2 "$ECU_PID"
  wait_mqtt "$m" "$(status_word ECU)" 30
}

scenario_can0_recreated() {
  local dev m a
  dev=$(can0_pci)
  m=$(mqtt_mark) a=$(agent_mark)
  echo "$dev" > /sys/bus/pci/drivers/kvaser_pci/unbind
  wait_path absent /sys/class/net/can0 10 || return 1
  wait_agent "$a" "CAN link lost" 20 || return 1
  echo "$dev" > /sys/bus/pci/drivers/kvaser_pci/bind
  wait_path present /sys/class/net/can0 10 || return 1
  wait_agent "$a" "OBD2_INFO : CAN link restored." 20 || return 1
  wait_mqtt "$m" "$(status_word ECU)" 20 || return 1
  ip -details link show can0 | grep -q "bitrate 500000" || fail "re-created can0 not at 500000 bit/s"
  ip -details link show can0 | grep -q "restart-ms 100" || fail "re-created can0 without restart-ms 100"
}

scenario_refused_bitrate() {
  local m
  set_bitrate 1000
  m=$(mqtt_mark)
  send_command 10
  wait_mqtt "$m" "$(status_word CANERR)" 30 || return 1
  agent_has "RTNETLINK answers: Numerical argument out of domain"
  # Not left up at the old bit rate.
  ip link show can0 | grep -qE '<([^>]*,)?UP[,>]' && fail "can0 is up after the refused bit rate"
  set_bitrate 500000
  m=$(mqtt_mark)
  send_command 10
  startup_done "$m" 90
}

# Without CAP_NET_ADMIN the kernel refuses the bring-up: "CANERR", retried;
# with the capability its unit grants, the whole start-up.
scenario_capability_missing() {
  local m a
  stop_agent
  a=$(agent_mark) m=$(mqtt_mark)
  start_agent no-caps
  wait_mqtt "$m" "$(status_word CANERR)" 30 || return 1
  wait_agent "$a" "RTNETLINK answers: Operation not permitted" 10 || return 1
  wait_agent "$a" "CAN interface stop failed \(can0\): Operation not permitted" 10 || return 1
  stop_agent
  a=$(agent_mark) m=$(mqtt_mark)
  start_agent
  wait_agent "$a" "DO_INFO: GPIO initialized" 30 || return 1
  startup_done "$m" 90
}

gpio_base() {  # the global number of line 0 of gpiochipN, as gpiolib's debugfs lists it
  sed -n "s/^gpiochip$1: GPIOs \([0-9]*\)-.*/\1/p" /sys/kernel/debug/gpio
}

scenario_relays_off_on_sigterm() {
  wait_agent 0 "DO_INFO: GPIO initialized" 30 || return 1
  relay_packet '"DO0": 1, "DO1": 1, "DO2": 1, "DO3": 1, "DO4": 1, "DO5": 1, "DO6": 1, "DO7": 1, "DO8": 1, "DO9": 1, "DO10": 1, "DO11": 1'
  wait_levels 000000000000 5 || return 1
  local t=/sys/kernel/tracing
  echo 0 > $t/tracing_on; echo > $t/trace
  echo 1 > $t/events/gpio/gpio_value/enable; echo 1 > $t/tracing_on
  local pid=$AGENT_PID status i
  kill -TERM "$pid"
  for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  wait "$pid"; status=$?
  AGENT_PID=""
  echo 0 > $t/tracing_on
  cp $t/trace "$GROUP_DIR/gpio-trace.log"
  [ "$status" -eq 0 ] || fail "agent exited with status $status after SIGTERM"
  agent_has "DO_INFO : all 12 relays set off before exit."
  local r chip off last base=()
  for chip in 0 3 4; do base[chip]=$(gpio_base $chip); done
  for r in "${RELAY_LINES[@]}"; do
    read -r chip off <<< "$r"
    [ -n "${base[chip]}" ] || { fail "no sysfs base of gpiochip$chip"; return 1; }
    last=$(grep -oE "gpio_value: $(( base[chip] + off )) set [01]" "$GROUP_DIR/gpio-trace.log" | tail -n 1)
    [ "${last##* }" = 1 ] || fail "gpiochip$chip line $off: last level driven '${last##* }', not 1 (off)"
  done
  # Released, the lines fall to gpio-sim's pull (down): what the board's pull-ups prevent.
  say "  levels once released: $(relay_levels)"
}

# --- group B: a 29-bit vehicle.

scenario_startup_29bit() {
  startup_done 0 120 || return 1
  agent_has "Detected ECU with 29-bit mode"
  candump_has "can0 +RX - - +18DAF110 +\[8\] +10 14 49 02 01"
  candump_has "can0 +TX - - +18DA10F1 +\[8\] +30 00 00"
  grep -q "WVWZZZ1KZAW000029" /opt/quarn/configs/ecu_info.json || fail "VIN not in ecu_info.json"
}

# --- group D: an engine ECU behind a gateway: every answer 200 ms late, six
# PIDs supported (by its bitmaps), NRC 0x12 for the others and for every
# request that holds one of them.

SPARSE_PIDS=" 04 05 0C 0D 0F 11 "

scenario_slow_ecu() {
  startup_done 0 120 || return 1
  agent_has "Detected ECU with 11-bit mode"
  grep -q '"msg":"NOECU"' "$GROUP_DIR/mqtt.log" && fail "the slow ECU was reported absent"
  grep -q "WVWZZZ1KZAW000200" /opt/quarn/configs/ecu_info.json || fail "VIN not in ecu_info.json"
  local m reply
  m=$(mqtt_mark)
  send_command 2
  wait_mqtt "$m" '"CMD": 2,' 60 2 || return 1
  send_command 3
  reply=$(tail -n +"$(( m + 1 ))" "$GROUP_DIR/mqtt.log" | grep -E '"(ENGRPM|INTPRS)":' | sort -u | tr -d ' \n')
  [ "$reply" = '"ENGRPM":1726.00,"INTPRS":"--",' ] || fail "live values of the slow ECU: $reply"
}

# Every sensor shown: the live passes ask the six supported PIDs only.
scenario_sparse_ecu() {
  startup_done 0 120 || return 1
  runuser -u "$(unit_value User)" -- sed -i -E 's/"show": *0/"show": 1/g' "$CONFIG"
  local m c
  m=$(mqtt_mark)
  send_command 10
  startup_done "$m" 120 || return 1
  c=$(lines_of "$GROUP_DIR/candump.log")
  m=$(mqtt_mark)
  send_command 2
  wait_mqtt "$m" '"CMD": 2,' 90 3 || return 1
  send_command 3
  local asked
  asked=$(tail -n +"$(( c + 1 ))" "$GROUP_DIR/candump.log" |
          awk '/can0 +TX - - +7DF/ { for (i = 1; i <= NF; i++) if ($i == "[8]") break;
                                      if ($(i + 2) != "01") next;
                                      n = index("0123456789ABCDEF", substr($(i + 1), 2, 1)) - 2;
                                      for (k = 0; k < n; k++) print $(i + 3 + k) }' | sort -u | tr '\n' ' ')
  local pid
  for pid in $asked; do
    [ "$pid" = 00 ] && continue
    [[ "$SPARSE_PIDS" == *" $pid "* ]] || fail "live passes asked unsupported PID $pid (asked: $asked)"
  done
  [ -n "$asked" ] || fail "no live request on can0"
  local reply
  reply=$(tail -n +"$(( m + 1 ))" "$GROUP_DIR/mqtt.log" | grep -cE '"(FULPRS|TMADV)": "--"')
  [ "$reply" -ge 2 ] || fail "unsupported sensors not shown as --"
}

# --- group C: can0 absent at start (its driver has not probed it yet) and
# created 20 s later.

scenario_can0_late() {
  local dev
  dev=$(can0_pci)
  echo "$dev" > /sys/bus/pci/drivers/kvaser_pci/unbind
  wait_path absent /sys/class/net/can0 10 || return 1
  start_agent
  wait_mqtt 0 "$(status_word CANERR)" 30 || return 1
  agent_has 'Cannot find device "can0"'
  sleep 20   # the late probe: the stimulus of this scenario, not a wait for the agent
  local m
  m=$(mqtt_mark)
  echo "$dev" > /sys/bus/pci/drivers/kvaser_pci/bind
  wait_path present /sys/class/net/can0 10 || return 1
  startup_done "$m" 90
}

run_scenarios() {
  WANTED="$*"
  local s
  if wanted_any "${GROUP_A[@]}"; then
    start_group 11bit vehicle-11bit.json || { echo "FAIL group 11bit: no vehicle" >> "$results"; return; }
    if wanted_any relays_retried; then
      gpioset --mode=signal gpiochip3 25=1 &
      HOLDER_PID=$!
    else
      apply_udev_mode
    fi
    start_agent
    for s in "${GROUP_A[@]}"; do wanted_any "$s" && run_scenario "$s"; done
    [ -n "$HOLDER_PID" ] && kill "$HOLDER_PID"
    end_group
  fi
  apply_udev_mode
  if wanted_any startup_29bit; then
    start_group 29bit vehicle-29bit.json && start_agent && run_scenario startup_29bit
    end_group
  fi
  if wanted_any slow_ecu sparse_ecu; then
    start_group slow vehicle-slow-sparse.json && start_agent
    for s in slow_ecu sparse_ecu; do wanted_any "$s" && run_scenario "$s"; done
    end_group
  fi
  if wanted_any can0_late; then
    start_group late vehicle-11bit.json && run_scenario can0_late
    end_group
  fi
}
