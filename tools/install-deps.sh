#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the run need.
# As root it calls apt-get directly, otherwise through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache git
  libcjson-dev libpaho-mqtt-dev libpaho-mqttpp-dev libgpiod-dev
  qt6-base-dev qt6-pdf-dev libqt6pdfwidgets6 nlohmann-json3-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  mosquitto mosquitto-clients
  xvfb xauth x11-utils imagemagick fonts-dejavu-core fonts-liberation
  iproute2 util-linux procps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  apt=(apt-get)
else
  apt=(sudo apt-get)
fi
echo "Installing: ${missing[*]}"
"${apt[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
