#!/usr/bin/env bash
# Starts the real program at twice the scale on a display of its own (run
# under scripts/with-display.sh with a 1024x768 screen, which then holds
# 512 by 384 of the window's pixels) and checks that the window, 932 by
# 678 on the screen, lies inside it whole. Where openbox is installed it runs first, so that
# the window's title bar and border must fit as well.
#
# When the window is first shown, Qt may not know its frame yet: openbox
# tells it in a property that Qt reads again only when the window is next
# configured, which on a busy machine can come after the window was placed.
# So the first showing must bring the client area inside the screen, and
# the frame must lie inside as well once the window is shown again (through
# the About window and back), when Qt has read it.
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
inside() {  # x y width height
  [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ $(($1 + $3)) -le "$screen_w" ] && [ $(($2 + $4)) -le "$screen_h" ]
}
manager="no window manager"
[ -z "$wm" ] || manager=openbox
report() {
  echo "$1: client area ${w:-?}x${h:-?} at ${x:-?},${y:-?}, frame ${fw:-?}x${fh:-?} at ${fx:-?},${fy:-?}," \
    "on a ${screen_w}x${screen_h} screen ($manager)"
}
# A busy machine may show the window well before it stands where it
# belongs; it has up to twenty seconds to get there.
client_placed() {
  read -r x y w h < <(geometry "$window")
  [ "$w" = 932 ] && [ "$h" = 678 ] && inside "$x" "$y" "$w" "$h"
}
framed_placed() {
  client_placed || return 1
  frame=$(frame_of "$window") || return 1
  read -r fx fy fw fh < <(geometry "$frame")
  inside "$fx" "$fy" "$fw" "$fh"
}
until_true "the window's client area to stand whole on the screen" 20 client_placed ||
  { report "first showing"; exit 1; }
report "first showing"

# Information is the fourth control in the tab order; the About window's
# OK has the focus and brings the main window back.
xdotool key --window "$window" Tab Tab Tab Return
about=$(window_titled '^About$')
# A key sent before the window manager has handed the About window the
# focus is lost, as a person's would be: press again until it closes.
back() {
  is_viewable "$window" && return 0
  xdotool key --window "$about" Return 2>/dev/null || true
  sleep 0.4
  is_viewable "$window"
}
until_true "the main window to come back" 20 back
until_true "the window and its frame to stand whole on the screen" 20 framed_placed ||
  { report "shown again"; exit 1; }
report "shown again"
