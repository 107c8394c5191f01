#!/usr/bin/env bash
# Redraws the panel's pictures into panel/resources (compiled-in images) and
# panel/resources/icons (files the panel reads from its working directory).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -Wall -Wextra -fPIC "$root/tools/panel-images/draw_panel_images.cpp" \
  -o "$work/draw_panel_images" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/draw_panel_images" "$root/panel/resources" "$root/panel/resources/icons"
echo "Pictures written to panel/resources."
