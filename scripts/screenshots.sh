#!/usr/bin/env bash
# screenshots.sh [OUTDIR] [SCALE...] - takes screenshots of the main window
# and of the About window under a virtual display (Xvfb), at each scale
# factor given (default: 1 and 2): main-window.png and about-window.png at
# scale 1 (on an 800x600 screen), main-window-scale-S.png and
# about-window-scale-S.png at any other scale S (on a 1024x768 screen), in
# OUTDIR (default: the current folder). Needs a build in build/ and the
# Debian packages xvfb, xauth, xdotool, x11-utils, imagemagick.
set -euo pipefail
if [ "${1:-}" = --inside ]; then
  out=$2
  scale=$3
  program=$(realpath "$(dirname "$0")/../build/app/detagger")
  suffix=""
  [ "$scale" = 1 ] || suffix="-scale-$scale"
  config=$(mktemp -d)
  XDG_CONFIG_HOME=$config QT_SCALE_FACTOR=$scale "$program" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; rm -rf "$config"' EXIT
  main=$(timeout 20 xdotool search --sync --name '^Detagger$')
  main=${main%%$'\n'*}
  sleep 0.5
  import -window "$main" "$out/main-window$suffix.png"
  # The Information button: 24 + 137/2 across, 288 + 41/2 down the client
  # area, in the window's own pixels.
  read -r x y < <(awk -v s="$scale" 'BEGIN { printf "%d %d\n", 92 * s, 308 * s }')
  xdotool mousemove --window "$main" "$x" "$y" click 1
  about=$(timeout 20 xdotool search --sync --name '^About$')
  about=${about%%$'\n'*}
  sleep 0.5
  import -window "$about" "$out/about-window$suffix.png"
  echo "wrote $out/main-window$suffix.png and $out/about-window$suffix.png"
  exit 0
fi
if [ ! -x "$(dirname "$0")/../build/app/detagger" ]; then
  echo "screenshots.sh: build/app/detagger is not built; make it with bash scripts/build-and-test.sh" \
    "(or cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build --target detagger)" >&2
  exit 1
fi
out=$(realpath "${1:-.}")
shift || true
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(1 2)
for scale in "${scales[@]}"; do
  screen="800x600x24"
  [ "$scale" = 1 ] || screen="1024x768x24"
  bash "$(dirname "$0")/with-display.sh" "$screen" bash "$0" --inside "$out" "$scale"
done
