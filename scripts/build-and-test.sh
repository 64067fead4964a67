#!/usr/bin/env bash
# Builds everything and runs every test. The window tests need no display:
# they run on Qt's offscreen platform, the smoke test under its own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
