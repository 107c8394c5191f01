#!/usr/bin/env bash
# Runs one command (a system-test executable) in private namespaces:
#   network: its own loopback, so every scenario has its own 127.0.0.1:1883
#            and its own abstract Unix sockets (the CAN stand-in's buses);
#   mount:   tmpfs holding /opt/quarn/configs, /run/quarn (the programs'
#            instance locks) and /run/gpio-sim;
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
# in it), so nothing is ever written to the host's copy. A DIR that already
# lies on one of these tmpfs is only created.
private_mounts=()
private_dir() {
  local dir=$1 base=$1 mounted
  for mounted in "${private_mounts[@]}"; do
    case "$dir/" in "$mounted"/*) mkdir -p "$dir"; return ;; esac
  done
  while [ ! -d "$base" ]; do base=$(dirname "$base"); done
  if [ "$base" = / ]; then
    echo "sandbox: no existing parent of $dir to mount a tmpfs on" >&2
    exit 1
  fi
  mount -t tmpfs -o mode=0755 obd-sandbox "$base"
  private_mounts+=("${base%/}")
  mkdir -p "$dir"
}
private_dir /opt/quarn/configs
# The programs' instance locks: each scenario runs its own agent and panel.
private_dir /run/quarn
private_dir /run/gpio-sim

# The command runs as a child of this shell rather than as the namespace's
# first process, which the kernel shields from signals it has no handler for
# and which must reap orphans (xvfb-run, for one, waits for a signal).
status=0
"$@" || status=$?

# Processes still running in the namespace, zombies aside.
leftovers() {
  local entry pid state rest
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] || continue
    read -r _ _ state rest < "$entry/stat" 2>/dev/null || continue
    [ "$state" != Z ] && echo "$pid"
  done
}
# What the command left behind (an X server that xvfb-run told to stop and
# did not wait for) ends in an orderly way: the kernel kills the rest of the
# namespace as soon as this shell exits, before an X server has removed its
# lock file and socket in the shared /tmp.
remaining=$(leftovers)
if [ -n "$remaining" ]; then
  kill -TERM $remaining 2>/dev/null || true
  for _ in $(seq 50); do  # up to 5 s
    [ -z "$(leftovers)" ] && break
    sleep 0.1
  done
fi
exit "$status"
