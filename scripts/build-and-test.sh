#!/usr/bin/env bash
# build-and-test.sh [--native] - builds everything and runs every test. The
# window tests need no display: they run on Qt's offscreen platform, the
# smoke tests under their own Xvfb. Then README's recipes across hosts, on
# hosts made in network namespaces (tests/hosts/check-across-hosts.sh, which
# says why it skips where it cannot run). Then the Windows part: the engine,
# detagger-cli, the window and the installer cross-built for Windows and run
# under wine, the window driven on its own Xvfb (scripts/test-windows.sh).
# Then the arm64 part: the engine and detagger-cli cross-built for Linux on
# 64-bit ARM and tested under qemu-aarch64 (scripts/test-arm64.sh).
# --native leaves the hosts, the Windows and the arm64 part out, for a
# quicker round while working on the native code. Every package any part
# needs is asked for at the start, in one go.
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
  "") every_part=yes ;;
  --native) every_part=no ;;
  *) echo "usage: build-and-test.sh [--native]" >&2; exit 2 ;;
esac
if [ "$every_part" = yes ]; then
  bash scripts/install-deps.sh all hosts windows-test arm64-test
else
  bash scripts/install-deps.sh all
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
status=0
ctest --test-dir build --output-on-failure -j "$(nproc)" --output-junit results.xml || status=$?
# ctest lists the tests it skipped but not why; each says why in its output.
bash scripts/skipped-tests.sh build/results.xml
if [ "$status" -ne 0 ]; then
  [ "$every_part" = no ] ||
    echo "build-and-test: native tests failed; the test across hosts, the Windows part and the arm64 part did not run" >&2
  exit "$status"
fi
[ "$every_part" = yes ] || exit 0
# Each part runs whatever the one before it gave, and the last line names
# those that failed.
failed=()
bash tests/hosts/check-across-hosts.sh build/cli/detagger-cli README.md || failed+=("the test across hosts")
bash scripts/test-windows.sh || failed+=("the Windows part")
bash scripts/test-arm64.sh || failed+=("the arm64 part")
if [ ${#failed[@]} -gt 0 ]; then
  printf -v said '%s and ' "${failed[@]}"
  echo "build-and-test: ${said% and } failed" >&2
  exit 1
fi
