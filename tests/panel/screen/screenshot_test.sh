#!/usr/bin/env bash
# Starts diag-panel on a virtual display larger than the panel and fails when
# its window is not 1024 x 600 at the top left or shows a blank picture.
# Usage: screenshot_test.sh DIAG_PANEL_PROGRAM [SCREENSHOT_FILE]
set -euo pipefail
if [ -z "${DISPLAY:-}" ] || [ -z "${PANEL_SCREEN_TEST_INNER:-}" ]; then
  export PANEL_SCREEN_TEST_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/screen_lib.sh"
program=$(realpath "$1")
shot=${2:-$(mktemp --suffix=.png)}

cd "$(dirname "$program")"  # the icon files lie beside the program
QT_QPA_PLATFORM=xcb "$program" > "${shot%.png}.log" 2>&1 &
panel=$!
trap 'kill $panel 2>/dev/null || true; wait $panel 2>/dev/null || true' EXIT

wait_for 20 panel_mapped || { echo "FAIL: no panel window"; cat "${shot%.png}.log"; exit 1; }
size=$(panel_size)
[ "$size" = "1024x600" ] || { echo "FAIL: window is $size, not 1024x600"; exit 1; }
wait_for 20 painted "$shot" || { echo "FAIL: window stays blank ($shot)"; exit 1; }
# Nothing but the panel may be drawn beyond its 1024 x 600.
outside=$(colour_count "$shot" 1024 0 256 800)
[ "$outside" -eq 1 ] || { echo "FAIL: drawing outside 1024x600 ($outside colours)"; exit 1; }
# No broker runs here: once the panel's connection has failed, the indicator
# says so in amber ("No broker"), not the red of no ECU.
indicator_amber() {
  screenshot "$shot" || return 1
  read -r r g b < <(pixel "$shot" 70 435)
  [ "$r" -gt 200 ] && [ "$g" -gt 140 ] && [ "$g" -lt 200 ] && [ "$b" -lt 90 ]
}
wait_for 20 indicator_amber || { echo "FAIL: indicator not amber without a broker ($r $g $b)"; exit 1; }
echo "PASS: 1024x600 window painted ($shot)"
