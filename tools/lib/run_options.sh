# The options of ./run.sh and tools/run-system.sh, sourced by both after
# tools/lib/command_line.sh. parse_run_options "$@" sets:
#   run_vehicle  the simulated vehicle: a scenario of tools/ecu-sim/scenarios
#   run_can      a real SocketCAN interface instead of the simulated vehicle, or ""
#   run_panel    1, or 0 with --no-panel
#   run_vnc      1 with --vnc: the panel's virtual display served over VNC

run_vehicle_dir="$_command_line_root/tools/ecu-sim/scenarios"

# The vehicles to choose from: the scenario files' names.
run_vehicles() {
  local file names=()
  for file in "$run_vehicle_dir"/*.json; do
    [ -e "$file" ] && names+=("$(basename "$file" .json)")
  done
  echo "${names[*]}"
}

run_options_text="Options:
  --vehicle NAME   the simulated vehicle (default demo): $(run_vehicles)
  --can IFACE      the agent on a real SocketCAN interface (a USB-CAN adapter
                   plugged into a car) instead of the simulated vehicle; the
                   agent drives can0, so IFACE must be can0
  --no-panel       no diag-panel (the broker, the vehicle and the agent only)
  --vnc            the panel on a private virtual display, also served over
                   VNC on 127.0.0.1 (x11vnc); prints how to connect
  --help           show this help and exit
  --version        show the version and exit

Each process's output goes to BUILD_DIR/run/logs/NAME.log and to the terminal,
with its name and a time stamp. Ctrl-C stops everything (status 0). When one
of the processes ends, the run says which and how, stops the others and
exits with status 1."

# Interface names as the kernel allows them (at most 15 characters).
valid_interface_name() { [[ "$1" =~ ^[A-Za-z0-9_.-]{1,15}$ ]]; }

parse_run_options() {
  run_vehicle=demo run_can="" run_panel=1 run_vnc=0
  local vehicle_given=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --help) print_usage; exit 0 ;;
      --version) print_version; exit 0 ;;
      --vehicle|--can)
        [ $# -ge 2 ] || refuse_command_line "option '$1' needs a value"
        if [ "$1" = --vehicle ]; then run_vehicle=$2 vehicle_given=1; else run_can=$2; fi
        shift ;;
      --vehicle=*) run_vehicle=${1#*=} vehicle_given=1 ;;
      --can=*) run_can=${1#*=} ;;
      --no-panel) run_panel=0 ;;
      --vnc) run_vnc=1 ;;
      *) refuse_command_line "unknown option '$1'" ;;
    esac
    shift
  done
  if [[ ! "$run_vehicle" =~ ^[A-Za-z0-9_-]+$ ]] || [ ! -f "$run_vehicle_dir/$run_vehicle.json" ]; then
    refuse_command_line "no vehicle '$run_vehicle' (there are: $(run_vehicles))"
  fi
  if [ -n "$run_can" ]; then
    valid_interface_name "$run_can" || refuse_command_line "'$run_can' is not an interface name"
    [ "$vehicle_given" = 0 ] || refuse_command_line "--vehicle and --can exclude each other"
  fi
  if [ "$run_vnc" = 1 ] && [ "$run_panel" = 0 ]; then
    refuse_command_line "--vnc serves the panel: it excludes --no-panel"
  fi
}

# Exits 1 unless IFACE is a CAN interface the agent can use.
check_can_interface() {
  local iface=$1
  if [ ! -e "/sys/class/net/$iface" ]; then
    echo "$script_name: there is no network interface $iface." >&2
    echo "Plug the USB-CAN adapter in and look for it with: ip -details link show type can" >&2
    exit 1
  fi
  # ARPHRD_CAN
  if [ "$(cat "/sys/class/net/$iface/type" 2>/dev/null)" != 280 ]; then
    echo "$script_name: $iface is not a CAN interface." >&2
    exit 1
  fi
  if [ "$iface" != can0 ]; then
    echo "$script_name: obd-agent drives can0, as on the board; rename $iface first:" >&2
    echo "  ip link set $iface down && ip link set $iface name can0   (as root)" >&2
    exit 1
  fi
}
