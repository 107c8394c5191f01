#!/usr/bin/env bash
# A virtual X display started inside the sandbox (as the screen tests do)
# leaves neither its lock file nor its socket in the shared /tmp.
# Usage: x_lock_cleanup_test.sh SANDBOX_SH
set -euo pipefail
sandbox=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inside: note the display, and the lock file's inode and text while it runs.
"$sandbox" xvfb-run -a -s "-screen 0 64x64x8" sh -c '
  n=${DISPLAY#:}
  echo "$n" > "$1/display"
  stat -c %i "/tmp/.X$n-lock" > "$1/inode"
  cat "/tmp/.X$n-lock" > "$1/holder"' sh "$work"

n=$(cat "$work/display")
[ -n "$n" ] || { echo "FAIL: no display seen"; exit 1; }
# Another test may have taken the number since: only this run's file counts.
if [ -e "/tmp/.X$n-lock" ] && [ "$(stat -c %i "/tmp/.X$n-lock")" = "$(cat "$work/inode")" ] &&
   [ "$(cat "/tmp/.X$n-lock")" = "$(cat "$work/holder")" ]; then
  echo "FAIL: /tmp/.X$n-lock left behind (holder $(tr -d ' ' < "$work/holder"))"
  exit 1
fi
if [ -S "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
  echo "FAIL: /tmp/.X11-unix/X$n left behind"
  exit 1
fi
echo "PASS: display :$n cleaned up"
