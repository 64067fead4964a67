#!/usr/bin/env bash
# package-windows.sh - the Windows packages, built on Debian: cross-builds
# detagger.exe and detagger-cli.exe (as scripts/test-windows.sh does, into
# build-windows/) and writes into build-windows/packages/
#   detagger-VERSION-windows-x64.zip   the portable program: both programs
#                                      and the users' README.txt, in a folder
#   detagger-VERSION-setup.exe         the installer (NSIS): Start-menu
#                                      entry, uninstaller; /S runs silently
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh windows-package

if [ ! -f build-windows/CMakeCache.txt ]; then
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DDETAGGER_BUILD_GUI=OFF \
    -DDETAGGER_BUILD_BENCH=OFF -DDETAGGER_BUILD_TESTS=OFF > /dev/null
fi
cmake --build build-windows -j "$(nproc)" --target detagger_win32 detagger-cli

version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' build-windows/generated/detagger_version.h)
version4=$(sed -n 's/^project(Detagger VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
out=build-windows/packages
stage=$out/Detagger
rm -rf "$out"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/detagger.exe" build-windows/app/detagger.exe
x86_64-w64-mingw32-strip -o "$stage/detagger-cli.exe" build-windows/cli/detagger-cli.exe
# The users' README, with the line ends Windows' editors expect.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' resources/windows/README.txt > "$stage/README.txt"

zip="$out/detagger-$version-windows-x64.zip"
(cd "$out" && cmake -E tar cf "$(basename "$zip")" --format=zip Detagger)
setup="$out/detagger-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DVERSION4="$version4" -DSTAGE="$PWD/$stage" -DOUTFILE="$PWD/$setup" \
  -DICON="$PWD/resources/detagger.ico" resources/windows/detagger.nsi
echo "package-windows: $zip"
echo "package-windows: $setup"
