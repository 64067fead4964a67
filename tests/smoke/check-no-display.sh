#!/usr/bin/env bash
# Starts the real program where there is no display: on X11 with DISPLAY
# unset, and with DISPLAY naming a server that is not there. Each must end
# with status 1 and one line that says what is missing and what converts
# without a display. Usage: check-no-display.sh path/to/detagger
set -euo pipefail
program=$1
line='^detagger: no display to show the window on \(.+\); detagger-cli converts without one$'
failures=0
check() {
  local name=$1
  shift
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE XDG_RUNTIME_DIR=/nonexistent "$@" \
    timeout 20 "$program" >/dev/null 2>"$err" || status=$?
  if [ "$status" != 1 ] || [ "$(wc -l <"$err")" != 1 ] || ! grep -Eq "$line" "$err"; then
    echo "FAIL ($name): status $status, said: $(cat "$err")" >&2
    failures=$((failures + 1))
  else
    echo "$name: $(cat "$err")"
  fi
}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
check "no DISPLAY"
# A display number that nothing serves.
check "unreachable DISPLAY" DISPLAY=:7391
check "X11 asked for, no DISPLAY" QT_QPA_PLATFORM=xcb
check "Wayland asked for, none there" QT_QPA_PLATFORM=wayland
[ "$failures" -eq 0 ]
