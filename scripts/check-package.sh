#!/usr/bin/env bash
# check-package.sh [BUILD_DIR] - builds the Debian package in BUILD_DIR
# (default build/) with cpack and checks it: the file list, the
# architecture its programs were built for, the dependencies, the desktop
# entry (desktop-file-validate), the metainfo (appstreamcli validate
# --no-net) and lintian, which must report no error. A build without the
# window (as the arm64 one, cmake/aarch64-linux-gnu.cmake) packages
# detagger-cli alone, with no desktop entry and nothing of Qt. With
# INSTALL=1 it also installs a package of this machine's architecture with
# apt-get, starts the programs and removes it again, checking that nothing
# of it is left (needs the superuser).
# Needs the Debian packages dpkg-dev, desktop-file-utils, appstream, lintian.
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/..")
window=$(sed -n 's/^DETAGGER_BUILD_GUI:BOOL=//p' "${1:-build}/CMakeCache.txt" 2>/dev/null || true)
if [ ! -x "${1:-build}/cli/detagger-cli" ] || { [ "$window" = ON ] && [ ! -x "${1:-build}/app/detagger" ]; }; then
  echo "check-package.sh: ${1:-build}/ holds no build of the programs; make it with bash scripts/build-and-test.sh" \
    "(or cmake -S . -B ${1:-build} -DCMAKE_BUILD_TYPE=Release && cmake --build ${1:-build})" >&2
  exit 1
fi
build=$(realpath "${1:-build}")
cd "$build"
rm -f detagger_*.deb
cpack -G DEB >/dev/null
deb=$(ls detagger_*_*.deb)
case "$deb" in detagger_2.00.0005_*.deb) ;; *) echo "unexpected package name $deb" >&2; exit 1 ;; esac

expected="./usr/bin/detagger
./usr/bin/detagger-cli
./usr/share/applications/org.detagger.Detagger.desktop
./usr/share/doc/detagger/changelog.gz
./usr/share/doc/detagger/copyright
./usr/share/icons/hicolor/128x128/apps/detagger.png
./usr/share/icons/hicolor/16x16/apps/detagger.png
./usr/share/icons/hicolor/24x24/apps/detagger.png
./usr/share/icons/hicolor/256x256/apps/detagger.png
./usr/share/icons/hicolor/32x32/apps/detagger.png
./usr/share/icons/hicolor/48x48/apps/detagger.png
./usr/share/icons/hicolor/64x64/apps/detagger.png
./usr/share/icons/hicolor/scalable/apps/detagger.svg
./usr/share/man/man1/detagger-cli.1.gz
./usr/share/man/man1/detagger.1.gz
./usr/share/metainfo/org.detagger.Detagger.metainfo.xml"
if [ "$window" != ON ]; then
  expected=$(grep -e '/detagger-cli' -e '/doc/' <<< "$expected")
fi
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "the package holds other files than expected:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
# The package is of the architecture its programs were built for, and in
# its file name too.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
machine=$(LC_ALL=C readelf -h "$unpacked/usr/bin/detagger-cli" | sed -n 's/^ *Machine: *//p')
case "$machine" in
  "Advanced Micro Devices X86-64") built_for=amd64 ;;
  AArch64) built_for=arm64 ;;
  *) built_for="a machine of its own ($machine)" ;;
esac
architecture=$(dpkg-deb -f "$deb" Architecture)
if [ "$architecture" != "$built_for" ] || [ "$deb" != "detagger_2.00.0005_$architecture.deb" ]; then
  echo "$deb says it is for $architecture, and its programs are built for $built_for" >&2
  exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/ *([^)]*)//g' <<< "$depends" | tr -d ' ' | tr ',' '\n')
for library in libc6 libstdc++6; do
  grep -qxF "$library" <<< "$names" || { echo "no dependency on $library worked out: $depends" >&2; exit 1; }
done
if [ "$window" = ON ]; then
  grep -q 'libqt6widgets6' <<< "$depends" || { echo "no Qt dependency worked out" >&2; exit 1; }
  desktop-file-validate "$source_dir/resources/org.detagger.Detagger.desktop"
  appstreamcli validate --no-net "$source_dir/resources/org.detagger.Detagger.metainfo.xml" >/dev/null
elif grep -qiE 'qt|:|-cross' <<< "$depends"; then
  echo "detagger-cli alone depends on Qt, or on a cross build's own packages: $depends" >&2
  exit 1
fi
# No address that never delivers (the reserved .example names) in what the
# software centres show or the package says of itself.
if grep -n '\.example' "$source_dir/resources/org.detagger.Detagger.metainfo.xml" >&2 || [ -n "$(dpkg-deb -f "$deb" Homepage)" ]; then
  echo "the metainfo or the package names an address that cannot deliver" >&2
  exit 1
fi
# lintian leaves a temporary file of its own behind; give it a folder that goes.
lintian_tmp=$(mktemp -d)
lintian_report=$(TMPDIR=$lintian_tmp lintian --tag-display-limit 0 "$deb" 2>/dev/null || true)
rm -rf "$lintian_tmp"
if grep -q '^E:' <<<"$lintian_report"; then
  echo "lintian reports errors:" >&2
  echo "$lintian_report" >&2
  exit 1
fi

if [ "${INSTALL:-0}" = 1 ] && [ "$architecture" != "$(dpkg --print-architecture)" ]; then
  echo "check-package: not installed: an $architecture package does not install on this $(dpkg --print-architecture) machine"
elif [ "${INSTALL:-0}" = 1 ]; then
  apt-get install -y -q "./$deb" >/dev/null
  files=$(dpkg -L detagger)
  detagger-cli --version
  bash "$source_dir/scripts/with-display.sh" 1024x768x24 bash -c 'XDG_CONFIG_HOME=$(mktemp -d) detagger & p=$!; timeout 10 xdotool search --sync --name "^Detagger$" >/dev/null; kill $p'
  apt-get remove -y -q detagger >/dev/null
  for f in $files; do
    if [ -e "$f" ] && [ ! -d "$f" ]; then echo "left behind: $f" >&2; exit 1; fi
  done
fi
echo "check-package: $deb holds what it should; lintian: ${lintian_report:-no findings}"
