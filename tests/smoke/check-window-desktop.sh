#!/usr/bin/env bash
# Starts the real program on a display of its own (run under scripts/with-display.sh) and
# reads from the X server what a dock or task bar reads to tie the window to
# its desktop entry: the window's class must be the entry's StartupWMClass,
# and the window's icons must come at every size the icon theme holds, the
# 32-pixel one being the drawing itself in its 16 colours.
# Usage: check-window-desktop.sh path/to/detagger path/to/the.desktop
set -euo pipefail
program=$1
entry=$2
# shellcheck source=x11-waits.sh
source "$(dirname "${BASH_SOURCE[0]}")/x11-waits.sh"
own_home
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait 2>/dev/null || true; remove_own_home' EXIT
window=$(window_titled '^Detagger$')
failures=0
check() {  # what expected actual
  if [ "$2" = "$3" ]; then echo "$1: $3"; else echo "FAIL: $1: expected '$2', got '$3'" >&2; failures=$((failures + 1)); fi
}

# WM_CLASS is "instance", "class"; docks match the class.
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
check "window class" Detagger "$wm_class"
check "the entry's StartupWMClass" "$wm_class" "$(sed -n 's/^StartupWMClass=//p' "$entry")"

# _NET_WM_ICON: width, height, then width x height ARGB values, per image.
# The icons are set a moment after the window is mapped.
sizes=
for _ in $(seq 50); do
  xprop -id "$window" -notype 32c _NET_WM_ICON > "$XDG_CONFIG_HOME/icons.txt"
  sizes=$(sed 's/^[^=]*=//' "$XDG_CONFIG_HOME/icons.txt" | tr -d ' ' | tr ',' '\n' | awk '
    NF == 0 { next }
    want == 0 { if (w == "") { w = $1; next } h = $1; want = w * h; print w "x" h; w = ""; next }
    { want-- }' | sort -n | tr '\n' ' ')
  [ -n "$sizes" ] && break
  sleep 0.1
done
check "window icon sizes" "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " "$sizes"

# The 32-pixel image: every pixel wholly clear or wholly opaque in one of the
# 16 standard colours, as the drawing is; a resampled image blends them.
palette=
for argb in 0xff000000 0xff800000 0xff008000 0xff808000 0xff000080 0xff800080 0xff008080 0xffc0c0c0 \
            0xff808080 0xffff0000 0xff00ff00 0xffffff00 0xff0000ff 0xffff00ff 0xff00ffff 0xffffffff; do
  palette="$palette $((argb))"
done
foreign=$(sed 's/^[^=]*=//' "$XDG_CONFIG_HOME/icons.txt" | tr -d ' ' | tr ',' '\n' | awk -v palette="$palette" '
  BEGIN { n = split(palette, p, " "); for (i = 1; i <= n; i++) ok[p[i]] = 1 }
  NF == 0 { next }
  want == 0 { if (w == "") { w = $1; next } h = $1; want = w * h; inside = (w == 32 && h == 32); w = ""; next }
  { want--; if (inside && $1 != 0 && !($1 in ok)) bad++ }
  END { print bad + 0 }')
check "32-pixel image: pixels outside the 16 colours" 0 "$foreign"

[ "$failures" -eq 0 ]
