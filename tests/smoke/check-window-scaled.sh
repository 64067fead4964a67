#!/usr/bin/env bash
# Starts the real program at twice the scale on a display of its own (run
# under xvfb-run with a 1024x768 screen, which then holds 512 by 384 of the
# window's pixels) and checks that the window, 932 by 678 on the screen,
# lies inside it whole. Where openbox is installed it runs first, so that
# the window's title bar and border must fit as well.
# Usage: check-window-scaled.sh path/to/detagger
set -euo pipefail
program=$1
# shellcheck source=x11-waits.sh
source "$(dirname "${BASH_SOURCE[0]}")/x11-waits.sh"
own_home
wm=
pid=
trap 'kill $pid $wm 2>/dev/null || true; wait 2>/dev/null || true; remove_own_home' EXIT
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  until_true "openbox to claim the screen" 20 window_manager_is_up
fi
QT_SCALE_FACTOR=2 "$program" &
pid=$!

window=$(window_titled '^Detagger$')
screen=$(xwininfo -root)
screen_w=$(sed -n 's/.*Width: *//p' <<<"$screen")
screen_h=$(sed -n 's/.*Height: *//p' <<<"$screen")
geometry() {
  local info
  info=$(xwininfo -id "$1")
  echo "$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
    "$(sed -n 's/.*Width: *//p' <<<"$info") $(sed -n 's/.*Height: *//p' <<<"$info")"
}
inside() { [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le "$screen_w" ] && [ $((fy + fh)) -le "$screen_h" ]; }
# A busy machine may show the window well before it stands where it
# belongs, and the window manager may frame it a moment later; it has up
# to twenty seconds to get there.
placed() {
  read -r x y w h < <(geometry "$window")
  frame=$(frame_of "$window") || return 1
  read -r fx fy fw fh < <(geometry "$frame")
  [ "$w" = 932 ] && [ "$h" = 678 ] && inside
}
manager="no window manager"
[ -z "$wm" ] || manager=openbox
status=0
until_true "the window to stand whole on the screen" 20 placed || status=1
echo "client area ${w:-?}x${h:-?} at ${x:-?},${y:-?}, frame ${fw:-?}x${fh:-?} at ${fx:-?},${fy:-?}," \
  "on a ${screen_w}x${screen_h} screen ($manager)"
exit "$status"
