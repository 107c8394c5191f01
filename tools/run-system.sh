#!/usr/bin/env bash
# Starts the system from a build tree: tools/run-system.sh BUILD_DIR
# A broker on 127.0.0.1:1883, obd-agent and diag-panel, with the shared files in place
# under /opt/quarn/configs. Ctrl-C (or the end of any of them) stops all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
configs=/opt/quarn/configs
broker_port=1883

as_admin() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$broker_port") 2>/dev/null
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

if port_in_use; then
  echo "Port $broker_port on 127.0.0.1 is already in use (another broker or a running system?)." >&2
  echo "Stop it first; the agent and the panel expect their own broker there." >&2
  if command -v systemctl > /dev/null && systemctl is-active --quiet mosquitto 2> /dev/null; then
    echo "The mosquitto service holds it: systemctl disable --now mosquitto" >&2
  fi
  exit 1
fi
prepare_configs

pids=()
stop() {
  trap - INT TERM EXIT
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "Stopped."
}
trap stop INT TERM EXIT

mosquitto -c <("$root/tools/broker-config.sh") &
pids+=($!)
for _ in $(seq 100); do
  port_in_use && break
  kill -0 "${pids[0]}" 2>/dev/null || { echo "The broker did not start." >&2; exit 1; }
  sleep 0.1
done
port_in_use || { echo "The broker does not accept connections on port $broker_port." >&2; exit 1; }

# The simulated vehicle: the CAN stand-in's bus, the demo ECU on it, and the
# agent's SocketCAN calls answered by the stand-in (docs/can-stand-in.md).
"$build/bin/vcan-hub" can0 &
pids+=($!)
"$build/bin/ecu-sim" "$root/tools/ecu-sim/scenarios/demo.json" < /dev/null &
pids+=($!)
# The twelve relays on simulated GPIO chips (docs/gpio-stand-in.md): each
# chip's file under $gpio_dir shows the levels the agent drives.
gpio_dir="$build/run/gpio-sim"
mkdir -p "$gpio_dir"
touch "$gpio_dir/gpiochip4" "$gpio_dir/gpiochip3" "$gpio_dir/gpiochip0"
GPIO_SIM_DIR="$gpio_dir" \
  LD_PRELOAD="$build/lib/libvcan-preload.so:$build/lib/libgpio-sim.so" "$build/bin/obd-agent" &
pids+=($!)

# The software update service's stand-in, answering "Check Update".
"$build/bin/update-sim" "$root/tools/update-sim/scenarios/demo.json" &
pids+=($!)

# diag-panel reads its icon files from the working directory: run it from bin/.
# On a desktop it opens a window; without one it runs on a private virtual
# display (local socket only) that screenshots can show.
if [ -n "${DISPLAY:-}" ]; then
  (cd "$build/bin" && exec ./diag-panel) &
  where="in a window on $DISPLAY"
else
  display=90
  while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x600x24 -nolisten tcp > /dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  (cd "$build/bin" && DISPLAY=":$display" exec ./diag-panel) &
  where="on display :$display; look at it with: import -display :$display -window root panel.png"
fi
pids+=($!)
echo "Broker, simulated vehicle, obd-agent and diag-panel ($where) running; Ctrl-C stops them."
echo "Relay levels (0 = relay on): cat $gpio_dir/gpiochip*"
wait -n
