#!/usr/bin/env bash
# Starts the real program at twice the scale on a display of its own (run
# under xvfb-run with a 1024x768 screen, which then holds 512 by 384 of the
# window's pixels) and checks that the window, 932 by 678 on the screen,
# lies inside it whole. Where openbox is installed it runs first, so that
# the window's title bar and border must fit as well.
# Usage: check-window-scaled.sh path/to/detagger
set -euo pipefail
program=$1
export XDG_CONFIG_HOME XDG_RUNTIME_DIR
XDG_CONFIG_HOME=$(mktemp -d)
# Without a runtime folder Qt makes one in the temporary folder and leaves it.
XDG_RUNTIME_DIR=$(mktemp -d)
wm=
pid=
trap 'kill $pid $wm 2>/dev/null || true; rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"' EXIT
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  # The window manager is up once it has claimed the screen.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi
QT_SCALE_FACTOR=2 "$program" &
pid=$!

window=$(timeout 20 xdotool search --sync --name '^Detagger$' | head -n 1)
screen=$(xwininfo -root)
screen_w=$(sed -n 's/.*Width: *//p' <<<"$screen")
screen_h=$(sed -n 's/.*Height: *//p' <<<"$screen")
# The outermost window of the program's: its frame, where there is one.
outer() {
  local id=$1 parent
  while parent=$(xwininfo -tree -id "$id" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
    [ -n "$parent" ] && ! xwininfo -tree -id "$id" | grep -q 'Parent window id: .*(the root window)'; do
    id=$parent
  done
  echo "$id"
}
geometry() {
  local info
  info=$(xwininfo -id "$1")
  echo "$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
    "$(sed -n 's/.*Width: *//p' <<<"$info") $(sed -n 's/.*Height: *//p' <<<"$info")"
}
inside() { [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le "$screen_w" ] && [ $((fy + fh)) -le "$screen_h" ]; }
# A busy machine may show the window well before it stands where it
# belongs; it has up to twenty seconds to get there.
for _ in $(seq 200); do
  read -r x y w h < <(geometry "$window")
  read -r fx fy fw fh < <(geometry "$(outer "$window")")
  [ "$w" = 932 ] && [ "$h" = 678 ] && inside && break
  sleep 0.1
done
manager="no window manager"
[ -z "$wm" ] || manager=openbox
echo "client area ${w}x${h} at ${x},${y}, frame ${fw}x${fh} at ${fx},${fy}, on a ${screen_w}x${screen_h} screen ($manager)"
[ "$w" = 932 ] && [ "$h" = 678 ] && inside
