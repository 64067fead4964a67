#!/usr/bin/env bash
# Starts the real program on a display of its own (run under scripts/with-display.sh), finds
# its window by its title and checks where its client area stands, then ends
# it. Usage: check-window.sh path/to/detagger
set -euo pipefail
program=$1
# shellcheck source=x11-waits.sh
source "$(dirname "${BASH_SOURCE[0]}")/x11-waits.sh"
own_home
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait 2>/dev/null || true; remove_own_home' EXIT

window=$(window_titled '^Detagger$')
# A busy machine may show the window a moment before it stands where it
# belongs; it has a few seconds to get there.
for _ in $(seq 50); do
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  [ "$w" = 466 ] && [ "$h" = 339 ] && [ "$x" = 71 ] && [ "$y" = 99 ] && break
  sleep 0.1
done
echo "client area ${w}x${h} at ${x},${y}"
[ "$w" = 466 ] && [ "$h" = 339 ] && [ "$x" = 71 ] && [ "$y" = 99 ]

# The frames the windows ask their window manager for, as the Win32 ones
# have them: the main window a title, the system menu and a close box, the
# About window its title alone; neither a minimize or a maximize button.
# _MOTIF_WM_HINTS is flags (0x1: functions given, 0x2: decorations given),
# functions, decorations, ...; functions: minimize 0x8, maximize 0x10,
# close 0x20; decorations: menu 0x10, minimize 0x20, maximize 0x40. Some
# window managers (openbox) draw the buttons whatever a window asks; the
# About window then takes a minimize as its close request.
frame_hints() {  # window -> "flags functions decorations"
  xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3}'
}
check_frame() {  # what window functions-that-must-be functions-that-must-not decorations-that-must-not
  read -r flags functions decorations < <(frame_hints "$2")
  if (( (flags & 0x1) == 0 || (functions & $3) != $3 || (functions & $4) != 0 ||
        ((flags & 0x2) != 0 && (decorations & $5) != 0) )); then
    echo "$1 asks for the wrong frame: flags $flags, functions $functions, decorations $decorations" >&2
    exit 1
  fi
  echo "$1 frame: flags $flags, functions $functions, decorations $decorations"
}
check_frame "main window" "$window" 0x20 0x18 0x60
# Information is the fourth control in the tab order.
xdotool key --window "$window" Tab Tab Tab Return
about=$(window_titled '^About$')
check_frame "About window" "$about" 0 0x38 0x70
# Its OK has the focus and answers Return; the main window comes back.
xdotool key --window "$about" Return
until_true "the main window to come back" 10 is_viewable "$window"
# Back, the focus is where it was: on Information. Shift+Tab three times
# brings it to Input file again.
xdotool key --window "$window" shift+Tab shift+Tab shift+Tab

# Open the input dialog (the focused Input file button answers Return) and
# cancel it: Qt's dialog writes its history when it closes.
xdotool key --window "$window" Return
window_titled '^Open input file$' >/dev/null
# The window found first can be one the dialog replaces a moment later, so
# Escape goes to whichever stands under that title until none does.
dialog_closed() {
  local dialog
  dialog=$(xdotool search --name '^Open input file$' 2>/dev/null) || dialog=
  [ -z "$dialog" ] && return 0
  xdotool key --window "${dialog%%$'\n'*}" Escape 2>/dev/null || true
  return 1
}
until_true "the open dialog to close" 10 dialog_closed
sleep 0.3

kill "$pid"
wait "$pid" 2>/dev/null || true
# Nothing of the run may stay behind in the configuration folder.
leftovers=$(find "$XDG_CONFIG_HOME" -mindepth 1)
if [ -n "$leftovers" ]; then
  echo "left behind: $leftovers" >&2
  exit 1
fi
