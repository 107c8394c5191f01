#!/usr/bin/env bash
# Runs one command (a system-test executable) in private namespaces:
#   network: its own loopback, so every scenario has its own 127.0.0.1:1883
#            and its own abstract Unix sockets (the CAN stand-in's buses);
#   mount:   a tmpfs holding /opt/quarn/configs and one holding /run/gpio-sim;
#   pid:     everything the scenario started dies with it, even on a crash.
# As root it uses plain namespaces, otherwise a user namespace mapping the
# caller to root. Used as CROSSCOMPILING_EMULATOR, so ctest runs every
# discovered test through it.
set -euo pipefail

if [ "${OBD_SANDBOX_INSIDE:-}" != 1 ]; then
  export OBD_SANDBOX_INSIDE=1
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net --mount --pid --fork --kill-child --mount-proc -- "$0" "$@"
  fi
  exec unshare -rnm --pid --fork --kill-child --mount-proc -- "$0" "$@"
fi

ip link set lo up

# Puts a tmpfs at DIR, or at its nearest existing ancestor (then creates DIR
# in it), so nothing is ever written to the host's copy.
private_dir() {
  local dir=$1 base=$1
  while [ ! -d "$base" ]; do base=$(dirname "$base"); done
  if [ "$base" = / ]; then
    echo "sandbox: no existing parent of $dir to mount a tmpfs on" >&2
    exit 1
  fi
  mount -t tmpfs -o mode=0755 obd-sandbox "$base"
  mkdir -p "$dir"
}
private_dir /opt/quarn/configs
private_dir /run/gpio-sim

# The command runs as a child of this shell rather than as the namespace's
# first process, which the kernel shields from signals it has no handler for
# and which must reap orphans (xvfb-run, for one, waits for a signal).
"$@"
