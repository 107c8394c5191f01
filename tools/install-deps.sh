#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the run need.
# As root it calls apt-get directly, otherwise through sudo.
set -euo pipefail
script_name=tools/install-deps.sh
script_usage="Usage: tools/install-deps.sh
Installs the Debian 12 packages that the build, the tests and ./run.sh need
(apt-get as root, otherwise through sudo).
  --help      show this help and exit
  --version   show the version and exit"
source "$(dirname "$0")/lib/command_line.sh"
plain_command_line 0 "$@"

packages=(
  build-essential cmake pkg-config ccache git
  libcjson-dev libpaho-mqtt-dev libpaho-mqttpp-dev libgpiod-dev libsystemd-dev libsocketcan-dev
  qt6-base-dev qt6-pdf-dev libqt6pdfwidgets6 nlohmann-json3-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  mosquitto mosquitto-clients
  xvfb xauth x11-utils imagemagick fonts-dejavu-core fonts-liberation
  libxtst-dev
  iproute2 util-linux procps x11vnc
  # Touches through the X server of a virtual display in the panel tests.
  xdotool
  # The kernel tier (tests/kernel/run.sh): the VM, its first stage, the
  # module tools, the programs it runs as an installed system would.
  qemu-system-x86 busybox-static kmod cpio can-utils gpiod adduser
)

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
