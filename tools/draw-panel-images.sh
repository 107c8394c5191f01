#!/usr/bin/env bash
# Redraws the panel's pictures into panel/resources (compiled-in images) and
# panel/resources/icons (files the panel reads from its working directory).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script_name=tools/draw-panel-images.sh
script_usage="Usage: tools/draw-panel-images.sh
Redraws the panel's pictures into panel/resources and panel/resources/icons.
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 0 "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/generated/common"
sed "s/@PROJECT_VERSION@/$(product_version)/" "$root/common/product_version.h.in" \
  > "$work/generated/common/product_version.h"
g++ -std=c++20 -Wall -Wextra -fPIC -I"$root" -I"$work/generated" \
  "$root/tools/panel-images/draw_panel_images.cpp" \
  -o "$work/draw_panel_images" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/draw_panel_images" "$root/panel/resources" "$root/panel/resources/icons"
echo "Pictures written to panel/resources."
