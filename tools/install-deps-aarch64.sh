#!/usr/bin/env bash
# Installs what the aarch64 cross-build and its emulated tests need on Debian 12:
#   tools/install-deps-aarch64.sh          agent, panel and packaging
#   tools/install-deps-aarch64.sh agent    agent and its tests only (the CI run)
# As root it calls apt-get directly, otherwise through sudo. It adds the arm64
# architecture when missing. Installing :arm64 development packages can make
# apt want to remove native ones (versions out of step between the two
# architectures); the install is simulated first and refused if apt would
# remove anything.
set -euo pipefail
script_name=tools/install-deps-aarch64.sh
script_usage="Usage: tools/install-deps-aarch64.sh [agent|all]
Installs what the aarch64 cross-build needs: everything (all, the default), or
the agent and its tests only (agent).
  --help      show this help and exit
  --version   show the version and exit"
source "$(dirname "$0")/lib/command_line.sh"
plain_command_line 1 "$@"

scope=${1:-all}
case "$scope" in
  agent|all) ;;
  *) refuse_command_line "unknown scope '$scope'" ;;
esac

native=(cmake pkg-config ccache dpkg-dev crossbuild-essential-arm64 qemu-user-static)
target=(libcjson-dev libpaho-mqtt-dev libgpiod-dev libsystemd-dev libsocketcan-dev libgtest-dev libgmock-dev)
if [ "$scope" = all ]; then
  native+=(fakeroot)
  target+=(qt6-base-dev qt6-pdf-dev libpaho-mqttpp-dev libssl-dev libsodium-dev)
fi

wanted=("${native[@]}")
for p in "${target[@]}"; do wanted+=("$p:arm64"); done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  apt=(apt-get)
  dpkg_cmd=(dpkg)
else
  apt=(sudo apt-get)
  dpkg_cmd=(sudo dpkg)
fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "Adding the arm64 architecture"
  "${dpkg_cmd[@]}" --add-architecture arm64
fi
"${apt[@]}" update -qq

plan=$(DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -s --no-install-recommends "${missing[@]}")
if grep -q '^Remv ' <<<"$plan"; then
  echo "Refusing to install: apt would remove these packages:" >&2
  grep '^Remv ' <<<"$plan" >&2
  echo "Bring the native and arm64 versions in step (apt-get upgrade) and retry." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
