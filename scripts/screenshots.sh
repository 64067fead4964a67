#!/usr/bin/env bash
# screenshots.sh [OUTDIR] - takes a screenshot of the main window and of the
# About window under a virtual display (Xvfb), as main-window.png and
# about-window.png in OUTDIR (default: the current folder). Needs a build in
# build/ and the Debian packages xvfb, xauth, xdotool, x11-utils, imagemagick.
set -euo pipefail
out=$(realpath "${1:-.}")
program=$(realpath "$(dirname "$0")/../build/app/detagger")
if [ -z "${DISPLAY:-}" ] || [ "${SCREENSHOTS_IN_XVFB:-}" != 1 ]; then
  SCREENSHOTS_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24" bash "$0" "$out"
fi
config=$(mktemp -d)
XDG_CONFIG_HOME=$config "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$config"' EXIT
main=$(timeout 20 xdotool search --sync --name '^Detagger$' | head -n 1)
sleep 0.5
import -window "$main" "$out/main-window.png"
# The Information button: 24 + 137/2 across, 288 + 41/2 down the client area.
xdotool mousemove --window "$main" 92 308 click 1
about=$(timeout 20 xdotool search --sync --name '^About$' | head -n 1)
sleep 0.5
import -window "$about" "$out/about-window.png"
echo "wrote $out/main-window.png and $out/about-window.png"
