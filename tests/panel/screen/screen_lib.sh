# Helpers of the panel's screen tests: bounded waits on a virtual display.
# Sourced; expects DISPLAY to be set.

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds or SECONDS pass.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The panel's window id (its title is "Form"), once mapped.
panel_window() { xwininfo -name Form 2>/dev/null | awk '/Window id:/ {print $4}'; }
panel_mapped() { xwininfo -name Form 2>/dev/null | grep -q 'Map State: IsViewable'; }
panel_size() { xwininfo -name Form | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# screenshot FILE: the whole screen.
screenshot() { import -display "$DISPLAY" -window root "$1" 2>/dev/null; }

# colour_count FILE X Y W H: distinct colours in that area.
colour_count() { convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -format '%k' info:; }

# pixel FILE X Y: "r g b" in 0..255.
pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | awk 'NR==2 {print $2}' |
    tr -d '()' | awk -F, '{print $1, $2, $3}'
}

# The window painted something beyond a plain background.
painted() { screenshot "$1" && [ "$(colour_count "$1" 0 0 1024 600)" -gt 50 ]; }
