#!/usr/bin/env bash
# Installs the Debian 12 packages a run or the tests need, in sets:
#   tools/install-deps.sh run            build and run the system with the panel (./run.sh)
#   tools/install-deps.sh run-no-panel   build and run it without (./run.sh --no-panel)
#   tools/install-deps.sh test           everything: every test tier and benchmark (./test.sh);
#                                        also what it installs without a set named
# As root it calls apt-get directly, otherwise through sudo.
set -euo pipefail
script_name=tools/install-deps.sh
script_usage="Usage: tools/install-deps.sh [run|run-no-panel|test]
Installs the Debian 12 packages that are missing for a set (apt-get as root,
otherwise through sudo):
  run           building and running the system with diag-panel (./run.sh)
  run-no-panel  building and running it without the panel (./run.sh --no-panel)
  test          everything: the build, every test tier and the benchmarks
                (./test.sh); the default
  --help        show this help and exit
  --version     show the version and exit"
source "$(dirname "$0")/lib/command_line.sh"
plain_command_line 1 "$@"

# The agent, the CAN, GPIO and ECU stand-ins, and what runs them.
agent_build=(build-essential cmake pkg-config ccache git
             libcjson-dev libpaho-mqtt-dev libgpiod-dev libsystemd-dev libsocketcan-dev)
agent_run=(mosquitto iproute2 util-linux procps)
# diag-panel and its tools (the login, the sample documents, the update
# service's stand-in), and the display it runs on without a desktop.
panel_build=(qt6-base-dev qt6-pdf-dev libqt6pdfwidgets6 libpaho-mqttpp-dev nlohmann-json3-dev libsodium-dev)
panel_run=(xvfb fonts-dejavu-core fonts-liberation x11vnc)
tests=(
  libgtest-dev libgmock-dev libbenchmark-dev
  mosquitto-clients xauth x11-utils imagemagick
  # Touches through the X server of a virtual display in the panel tests.
  libxtst-dev xdotool
  # The kernel tier (tests/kernel/run.sh): the VM, its first stage, the
  # module tools, the programs it runs as an installed system would.
  qemu-system-x86 busybox-static kmod cpio can-utils gpiod adduser
)

case "${1:-test}" in
  run) packages=("${agent_build[@]}" "${agent_run[@]}" "${panel_build[@]}" "${panel_run[@]}") ;;
  run-no-panel) packages=("${agent_build[@]}" "${agent_run[@]}") ;;
  test) packages=("${agent_build[@]}" "${agent_run[@]}" "${panel_build[@]}" "${panel_run[@]}" "${tests[@]}") ;;
  *) refuse_command_line "unknown set '$1' (run, run-no-panel or test)" ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  admin=()
elif command -v sudo > /dev/null; then
  admin=(sudo)
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Neither root nor sudo is at hand to install them; as root, run:" >&2
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
apt=("${admin[@]}" apt-get)
echo "Installing: ${missing[*]}"
"${apt[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"

# The package starts its own broker on port 1883; ./run.sh starts the
# system's broker there, so the packaged service is stopped and disabled.
if [[ " ${missing[*]} " == *" mosquitto "* ]]; then
  if command -v systemctl > /dev/null && [ -d /run/systemd/system ]; then
    "${admin[@]}" systemctl disable --now mosquitto.service > /dev/null 2>&1 || true
  elif [ -x /etc/init.d/mosquitto ]; then
    "${admin[@]}" /etc/init.d/mosquitto stop > /dev/null 2>&1 || true
  fi
fi
