#!/usr/bin/env bash
# Builds the program alone (no tests, no benchmark) into build-run/ and
# starts it. Installs only the packages that building and running it need.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DDETAGGER_BUILD_TESTS=OFF -DDETAGGER_BUILD_BENCH=OFF
cmake --build build-run -j "$(nproc)" --target detagger
exec build-run/app/detagger
