#!/usr/bin/env bash
# Takes the pictures of docs/screens/ again: runs the screen test
# (tests/panel/screen/test_screens.cpp) of a built tree and keeps its
# pictures as small 256-colour PNGs.
# Usage: tools/update-screenshots.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
program="$build/bin/test_screens"
[ -x "$program" ] || { echo "no $program: build with -DBUILD_TESTING=ON first" >&2; exit 1; }
command -v convert > /dev/null || { echo "ImageMagick's convert is missing" >&2; exit 1; }

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
# From bin/, where the panel's icon files lie; in the sandbox, so that the
# test's files under /opt/quarn/configs stay private.
(cd "$build/bin" &&
  QT_QPA_PLATFORM="offscreen:configfile=$root/tests/panel/screen/offscreen_1024x600.json" \
  PANEL_SCREENS_DIR="$shots" "$root/tests/system/sandbox.sh" "$program" > "$shots/test.log" 2>&1) ||
  { tail -40 "$shots/test.log"; echo "the screen test failed: pictures not updated" >&2; exit 1; }

out="$root/docs/screens"
mkdir -p "$out"
rm -f "$out"/*.png
for picture in "$shots"/*.png; do
  convert "$picture" -strip -dither None -colors 256 "PNG8:$out/$(basename "$picture")"
done
ls -l "$out"
