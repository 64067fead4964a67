#!/usr/bin/env bash
# test-arm64.sh - the engine and detagger-cli cross-built for Linux on
# 64-bit ARM (cmake/aarch64-linux-gnu.cmake) into build-arm64/, and their
# tests run under qemu-aarch64: the engine's, the window's model's, the
# command line's and the failing devices'. Then detagger-cli itself under
# the emulator: the worked example converted byte for byte, by the neon
# kernel and by the portable one; then its Debian package (scripts/check-package.sh). Each test
# that cannot run under the emulator skips, and the list
# at the end says why. The tests' temporary folder and HOME are folders of
# the run's own, which must be empty when the tests are done and go at the
# end. The last line says whether it all passed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh arm64-test

# The toolchain is read only when the build folder is made; named again,
# CMake would say that it went unused.
toolchain=()
[ -f build-arm64/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
cmake -S . -B build-arm64 "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DDETAGGER_BUILD_GUI=OFF \
  -DDETAGGER_BUILD_TESTS=ON -DDETAGGER_BUILD_BENCH=OFF -DDETAGGER_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build build-arm64 -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/home"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cli=build-arm64/tests/detagger-cli-emulated

# A machine whose kernel or sandbox cannot run the emulator is no arm64 test.
if ! "$cli" --version > /dev/null 2>&1; then
  echo "test-arm64: skipped: qemu-aarch64 cannot run the arm64 programs on this machine"
  exit 0
fi

echo "-- the engine, model and command-line tests under qemu-aarch64"
# The suites of a cross build run whole, one test each; their whole output
# is kept, so that each case they skipped is named with its reason. The
# setup scripts and the manual pages are the same on any processor: the
# native tests check them.
status=0
TMPDIR="$work/tmp" HOME="$work/home" ctest --test-dir build-arm64 --output-on-failure -j "$(nproc)" \
  -E '^(install_deps_script|build_and_test_script|manual_page_lint)$' \
  --test-output-size-passed 10000000 --output-junit results.xml || status=$?
[ "$status" -eq 0 ] || fail "the tests under qemu-aarch64 (ctest's status $status)"
bash scripts/skipped-tests.sh build-arm64/results.xml
for folder in tmp home; do
  left=$(ls -A "$work/$folder")
  [ -z "$left" ] || fail "the tests left in their $folder folder: $(tr '\n' ' ' <<< "$left")"
done

echo "-- detagger-cli under qemu-aarch64"
# By default the neon kernel converts, and the portable one where it is
# asked for: each writes the worked example as this machine does.
for kernel in "" portable; do
  for links in "" --no-links; do
    expected=tests/fixtures/worked-example${links:+.no-links}.txt
    what="worked example${links:+ $links}${kernel:+ by DETAGGER_KERNEL=$kernel}"
    if DETAGGER_KERNEL=$kernel "$cli" --verbose $links tests/fixtures/worked-example.htm "$work/out.txt" \
         2> "$work/err.txt" && cmp -s "$work/out.txt" "$expected"; then
      echo "$what: as $expected"
    else
      fail "$what: not as $expected: $(cat "$work/err.txt")"
    fi
    [ "$(cat "$work/err.txt")" = "detagger-cli: tests/fixtures/worked-example.htm: converted by the ${kernel:-neon} kernel on 1 thread" ] ||
      fail "$what: the kernel that ran: $(cat "$work/err.txt")"
  done
done

echo "-- the Debian package"
if bash scripts/check-package.sh build-arm64 > "$work/package.txt" 2>&1; then
  tail -n 1 "$work/package.txt"
else
  cat "$work/package.txt"
  fail "the arm64 package"
fi

if [ "$failures" -eq 0 ]; then
  echo "test-arm64: all passed"
else
  echo "test-arm64: $failures failed"
  exit 1
fi
