#!/usr/bin/env bash
# with-display.sh SCREEN COMMAND... - runs COMMAND on an X server of its
# own (Xvfb, one screen of SCREEN, e.g. 1024x768x24), then ends the server.
# Exits with COMMAND's status, or 1 when no server could start.
#
# Servers started at once must never share a number. xvfb-run -a takes the
# first number without a lock file, and two started together take the same
# one; Xvfb -displayfd picking its own number opens its sockets before it
# locks the number, and a second server doing the same can take the first
# one's socket from it. A server given a number locks it before anything
# else and gives up at once when that number is taken, so each try takes a
# number at random among thousands, and a taken one means another try.
# An X server resets when its last client leaves, and while it does it
# refuses connections: a wait that asks the server every tenth of a second
# would make the program it waits for fail to connect. So no reset.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: with-display.sh SCREEN COMMAND..." >&2; exit 2; }
screen=$1
shift
command -v Xvfb >/dev/null || { echo "with-display: Xvfb is not installed" >&2; exit 1; }
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

# start NUMBER: starts a server on :NUMBER and waits until it takes
# connections (it writes its number then); fails if it ends first.
start() {
  : >"$work/ready"
  Xvfb ":$1" -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" 3>"$work/ready" >"$work/log" 2>&1 &
  server=$!
  local said
  for _ in $(seq 200); do
    read -r said <"$work/ready" && return 0
    kill -0 "$server" 2>/dev/null || { wait "$server" 2>/dev/null || true; server=; return 1; }
    sleep 0.1
  done
  echo "with-display: Xvfb on :$1 did not take connections within 20 s: $(tail -n 3 "$work/log")" >&2
  exit 1
}
number=
for _ in $(seq 10); do
  candidate=$((1000 + (RANDOM * 32768 + RANDOM) % 30000))
  if start "$candidate"; then
    number=$candidate
    break
  fi
done
if [ -z "$number" ]; then
  echo "with-display: no Xvfb could start in 10 tries; the last said: $(tail -n 3 "$work/log")" >&2
  exit 1
fi
# Where a Wayland session is open, the program still shows here.
unset WAYLAND_DISPLAY
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
