#!/usr/bin/env bash
# Starts the real program at twice the scale on a display of its own (run
# under xvfb-run with a 1024x768 screen, which then holds 512 by 384 of the
# window's pixels) and checks that the window, 932 by 678 on the screen,
# lies inside it whole. Usage: check-window-scaled.sh path/to/detagger
set -euo pipefail
program=$1
export XDG_CONFIG_HOME
XDG_CONFIG_HOME=$(mktemp -d)
QT_SCALE_FACTOR=2 "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$XDG_CONFIG_HOME"' EXIT

window=$(timeout 20 xdotool search --sync --name '^Detagger$' | head -n 1)
screen=$(xwininfo -root)
screen_w=$(sed -n 's/.*Width: *//p' <<<"$screen")
screen_h=$(sed -n 's/.*Height: *//p' <<<"$screen")
inside() { [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]; }
# A busy machine may show the window a moment before it stands where it
# belongs; it has a few seconds to get there.
for _ in $(seq 50); do
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  [ "$w" = 932 ] && [ "$h" = 678 ] && inside && break
  sleep 0.1
done
echo "client area ${w}x${h} at ${x},${y} on a ${screen_w}x${screen_h} screen"
[ "$w" = 932 ] && [ "$h" = 678 ] && inside
