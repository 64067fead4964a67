#!/usr/bin/env bash
# Builds everything and runs every test. The window tests need no display:
# they run on Qt's offscreen platform, the smoke test under its own Xvfb.
# Then the Windows build of the engine, detagger-cli, the window and the
# installer, under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh all
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The engine, detagger-cli and the window cross-built for Windows and run
# under wine, the window driven on its own Xvfb, then the packages and the
# installer (about a minute and a half once its packages are installed).
bash scripts/test-windows.sh
