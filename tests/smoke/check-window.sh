#!/usr/bin/env bash
# Starts the real program on a display of its own (run under xvfb-run), finds
# its window by its title and checks where its client area stands, then ends
# it. Usage: check-window.sh path/to/detagger
set -euo pipefail
program=$1
export XDG_CONFIG_HOME XDG_RUNTIME_DIR
XDG_CONFIG_HOME=$(mktemp -d)
# Without a runtime folder Qt makes one in the temporary folder and leaves it.
XDG_RUNTIME_DIR=$(mktemp -d)
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"' EXIT

window=$(timeout 20 xdotool search --sync --name '^Detagger$' | head -n 1)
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

# Open the input dialog (the focused Input file button answers Return) and
# cancel it: Qt's dialog writes its history when it closes.
xdotool key --window "$window" Return
timeout 20 xdotool search --sync --name '^Open input file$' >/dev/null
# The window found first can be one the dialog replaces a moment later, so
# Escape goes to whichever stands under that title until none does.
for _ in $(seq 100); do
  dialog=$(xdotool search --name '^Open input file$' 2>/dev/null | head -n 1) || break
  [ -n "$dialog" ] || break
  xdotool key --window "$dialog" Escape 2>/dev/null || true
  sleep 0.1
done
if xdotool search --name '^Open input file$' >/dev/null 2>&1; then
  echo "the open dialog did not close" >&2
  exit 1
fi
sleep 0.3

kill "$pid"
wait "$pid" 2>/dev/null || true
# Nothing of the run may stay behind in the configuration folder.
leftovers=$(find "$XDG_CONFIG_HOME" -mindepth 1 | head -n 5)
if [ -n "$leftovers" ]; then
  echo "left behind: $leftovers" >&2
  exit 1
fi
