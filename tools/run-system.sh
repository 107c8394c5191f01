#!/usr/bin/env bash
# Starts the system from a build tree: tools/run-system.sh BUILD_DIR [OPTION]...
# A broker on 127.0.0.1:1883, obd-agent and diag-panel, with the shared files in place
# under /opt/quarn/configs. Ctrl-C (or the end of any of them) stops all; the end of one
# names it and ends the run with status 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script_name=tools/run-system.sh
source "$root/tools/lib/command_line.sh"
source "$root/tools/lib/run_options.sh"
script_usage="Usage: tools/run-system.sh BUILD_DIR [OPTION]...
Starts the diagnostic unit from the programs of BUILD_DIR (built already; ./run.sh
builds them first).

$run_options_text"
case "${1:-}" in
  --help) print_usage; exit 0 ;;
  --version) print_version; exit 0 ;;
  "") refuse_command_line "missing argument BUILD_DIR" ;;
  -*) refuse_command_line "unknown option '$1' (BUILD_DIR comes first)" ;;
esac
[ -d "$1" ] || refuse_command_line "no build tree $1"
build=$(cd "$1" && pwd)
shift
parse_run_options "$@"
configs=/opt/quarn/configs
broker_port=1883
# Logs and the stand-ins' files; a test gives its own folder.
run_dir=${OBD_RUN_DIR:-$build/run}
log_dir="$run_dir/logs"

# Runs a command with the rights to write under /opt/quarn/configs: directly
# as root or where the folder is this user's, else through sudo.
as_admin() {
  if [ "$(id -u)" -eq 0 ] || [ -w "$configs" ]; then "$@"; return; fi
  if command -v sudo > /dev/null; then sudo "$@"; return; fi
  echo "$script_name: $configs needs to be written, and neither root nor sudo is at hand." >&2
  echo "As root, make it yours once: mkdir -p $configs && chown -R $(id -un): /opt/quarn" >&2
  exit 1
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The factory copy of this build, and a config.json from it when there is
# none yet (an existing one holds the user's settings and is kept).
prepare_configs() {
  as_admin mkdir -p "$configs/default_config"
  as_admin cp "$root/packaging/default_config.json" "$configs/default_config/default_config.json"
  [ -e "$configs/config.json" ] ||
    as_admin cp "$root/packaging/default_config.json" "$configs/config.json"
  [ -e "$configs/version.json" ] || as_admin cp "$root/packaging/version.json" "$configs/version.json"
  # Sample DTC documents when the installation has none of its own.
  if [ ! -d "$configs/dtc" ] && [ -x "$build/bin/dtc-docs" ]; then
    as_admin "$build/bin/dtc-docs" "$configs/dtc" > /dev/null
  fi
  provision_login
}

# The settings page sits behind a login; the password is chosen here, never built in.
provision_login() {
  [ "$run_panel" = 1 ] || return 0
  [ -e "$configs/log.json" ] && return
  if [ -t 0 ]; then
    echo "No login for the settings page yet: choose one (user name 'admin')."
    # Owned by whoever runs the panel, which reads it.
    if as_admin "$build/bin/provision-login" admin "$configs/log.json"; then
      as_admin chown "$(id -u):$(id -g)" "$configs/log.json"
    else
      echo "No login written; run: $build/bin/provision-login USER $configs/log.json"
    fi
  else
    echo "No login for the settings page; create one with: $build/bin/provision-login USER $configs/log.json"
  fi
}

# stamp_lines NAME FILE: each line read gets a time stamp in FILE, and the
# time stamp and NAME on the terminal.
stamp_lines() {
  local name=$1 line now stamp
  exec 3>> "$2"
  while IFS= read -r line || [ -n "$line" ]; do
    now=$EPOCHREALTIME
    printf -v stamp '%(%H:%M:%S)T.%s' "${now%[.,]*}" "${now#*[.,]}"
    stamp=${stamp:0:12}
    printf '%s %s\n' "$stamp" "$line" >&3
    printf '%s %-10s %s\n' "$stamp" "$name" "$line"
  done
}

pids=()
names=()
# start NAME COMMAND...: runs COMMAND in the background, its standard output
# and error through stamp_lines; its process id lands in pids and started,
# its name at the same place in names.
start() {
  local name=$1; shift
  : > "$log_dir/$name.log"
  "$@" > >(stamp_lines "$name" "$log_dir/$name.log") 2>&1 < /dev/null &
  started=$!
  pids+=("$started")
  names+=("$name")
}

# How a process ended, from the status wait gave for it.
ending_of() {
  local status=$1 signal
  if [ "$status" -gt 128 ] && signal=$(kill -l "$((status - 128))" 2>/dev/null); then
    echo "on signal $signal (status $status)"
  else
    echo "with exit status $status"
  fi
}

stop() {
  trap - INT TERM EXIT
  # The VNC server read its password when it started: the secret goes first,
  # not after every program has taken its time to end.
  rm -rf "$run_dir/vnc"
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "Stopped."
}

wait_for() {
  local tries=$1; shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

start_broker() {
  # The product's listener, open to anonymous clients: the logins and the ACL
  # exist only where the package made them.
  local conf="$run_dir/mosquitto.conf"
  "$root/tools/broker-config.sh" > "$conf"
  # As root in a user namespace (a sandbox) there are no ids to drop to.
  if [ "$(id -u)" -eq 0 ] && ! grep -qE '^ *0 +0 +4294967295$' /proc/self/uid_map; then
    echo "user root" >> "$conf"
  fi
  start mosquitto mosquitto -c "$conf"
  local broker=$started
  for _ in $(seq 100); do
    port_in_use "$broker_port" && return
    kill -0 "$broker" 2>/dev/null || { echo "The broker did not start (log: $log_dir/mosquitto.log)." >&2; exit 1; }
    sleep 0.1
  done
  echo "The broker does not accept connections on port $broker_port." >&2
  exit 1
}

# The simulated vehicle: the CAN stand-in's bus and the chosen ECUs on it
# (docs/can-stand-in.md, docs/ecu-sim.md).
start_vehicle() {
  start vcan-hub "$build/bin/vcan-hub" can0
  start ecu-sim "$build/bin/ecu-sim" "$run_vehicle_dir/$run_vehicle.json"
}

# On a real interface the agent sets can0's bit rate itself, through netlink,
# which needs CAP_NET_ADMIN: root has it, another user only through the
# program's file capability.
note_can_rights() {
  [ "$(id -u)" -eq 0 ] && return
  if ! getcap "$build/bin/obd-agent" 2>/dev/null | grep -q cap_net_admin; then
    echo "Note: obd-agent sets can0's bit rate through netlink, which needs CAP_NET_ADMIN: run" >&2
    echo "as root, or give the program the capability once it is built:" >&2
    echo "  sudo setcap cap_net_admin+ep $build/bin/obd-agent" >&2
    echo "or bring can0 up yourself: sudo ip link set can0 up type can bitrate 500000" >&2
  fi
}

# The twelve relays on simulated GPIO chips (docs/gpio-stand-in.md): each
# chip's file under $gpio_dir shows the levels the agent drives.
start_agent() {
  gpio_dir="$run_dir/gpio-sim"
  mkdir -p "$gpio_dir"
  touch "$gpio_dir/gpiochip4" "$gpio_dir/gpiochip3" "$gpio_dir/gpiochip0"
  if [ -n "$run_can" ]; then
    note_can_rights
    start obd-agent env GPIO_SIM_DIR="$gpio_dir" \
      LD_PRELOAD="$build/lib/libgpio-sim.so" "$build/bin/obd-agent"
  else
    start obd-agent env GPIO_SIM_DIR="$gpio_dir" \
      LD_PRELOAD="$build/lib/libvcan-preload.so:$build/lib/libgpio-sim.so" "$build/bin/obd-agent"
  fi
}

# A private virtual display (local socket only); sets display.
start_virtual_display() {
  display=90
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  start Xvfb Xvfb ":$display" -screen 0 1024x600x24 -nolisten tcp
  wait_for 100 test -e "/tmp/.X11-unix/X$display" ||
    { echo "The virtual display :$display did not start (log: $log_dir/Xvfb.log)." >&2; exit 1; }
}

# The virtual display over VNC on loopback, behind a password of this run
# that only this user can read.
start_vnc() {
  local port=5900 secret
  while port_in_use "$port"; do port=$((port + 1)); done
  mkdir -p -m 700 "$run_dir/vnc"
  secret="$run_dir/vnc/password"
  (umask 077 && head -c 12 /dev/urandom | base64 | tr -d '/+=' | head -c 8 > "$secret")
  start x11vnc x11vnc -display ":$display" -localhost -rfbport "$port" -passwdfile "$secret" \
    -forever -shared -noxdamage -quiet
  wait_for 100 port_in_use "$port" ||
    { echo "x11vnc does not listen on port $port (log: $log_dir/x11vnc.log)." >&2; exit 1; }
  vnc_note="VNC: the panel on 127.0.0.1 port $port; the password is in $secret:
  vncviewer 127.0.0.1::$port      (TigerVNC; or any VNC viewer on this machine)
  from another machine: ssh -L $port:127.0.0.1:$port $(id -un)@$(hostname), then the viewer on 127.0.0.1::$port"
}

# diag-panel reads its icon files from the working directory: run it from bin/.
# On a desktop it opens a window; without one (or with --vnc) it runs on a
# private virtual display that screenshots and VNC can show.
start_panel() {
  if [ -n "${DISPLAY:-}" ] && [ "$run_vnc" = 0 ]; then
    start diag-panel env -C "$build/bin" ./diag-panel
    where="in a window on $DISPLAY"
    return
  fi
  start_virtual_display
  [ "$run_vnc" = 0 ] || start_vnc
  start diag-panel env -C "$build/bin" DISPLAY=":$display" QT_QPA_PLATFORM=xcb ./diag-panel
  where="on display :$display; look at it with: import -display :$display -window root panel.png"
}

if port_in_use "$broker_port"; then
  echo "Port $broker_port on 127.0.0.1 is already in use (another broker or a running system?)." >&2
  echo "Stop it first; the agent and the panel expect their own broker there." >&2
  if command -v systemctl > /dev/null && systemctl is-active --quiet mosquitto 2> /dev/null; then
    echo "The mosquitto service holds it: systemctl disable --now mosquitto" >&2
  fi
  exit 1
fi
[ -z "$run_can" ] || check_can_interface "$run_can"
if [ "$run_panel" = 1 ] && [ ! -x "$build/bin/diag-panel" ]; then
  echo "$script_name: $build has no diag-panel (built without the panel); add --no-panel." >&2
  exit 1
fi
mkdir -p "$log_dir"
prepare_configs
# Ctrl-C or a stop from outside ends the run as asked (status 0); the end of
# one of its processes ends it as a failure.
trap 'stop; exit 0' INT TERM
trap stop EXIT

start_broker
[ -n "$run_can" ] || start_vehicle
start_agent
if [ -n "$run_can" ]; then vehicle="the vehicle on $run_can"; else vehicle="simulated vehicle '$run_vehicle'"; fi
if [ "$run_panel" = 1 ]; then
  # The software update service's stand-in, answering the panel's "Check Update".
  start update-sim "$build/bin/update-sim" "$root/tools/update-sim/scenarios/demo.json"
  start_panel
  echo "Broker, $vehicle, obd-agent and diag-panel ($where) running; Ctrl-C stops them."
  [ -z "${vnc_note:-}" ] || echo "$vnc_note"
else
  echo "Broker, $vehicle and obd-agent running (no panel); Ctrl-C stops them."
fi
echo "Relay levels (0 = relay on): cat $gpio_dir/gpiochip*"
echo "Logs: $log_dir/"
ended="" status=0
wait -n -p ended "${pids[@]}" || status=$?
for i in "${!pids[@]}"; do
  [ "${pids[$i]}" = "$ended" ] || continue
  echo "$script_name: ${names[$i]} ended $(ending_of "$status"); stopping the others (log: $log_dir/${names[$i]}.log)." >&2
done
exit 1
