#!/usr/bin/env bash
# check-package.sh [BUILD_DIR] - builds the Debian package in BUILD_DIR
# (default build/) with cpack and checks it: the file list, the desktop
# entry (desktop-file-validate), the metainfo (appstreamcli validate
# --no-net) and lintian, which must report no error. With INSTALL=1 it also
# installs the package with apt-get, starts both programs and removes it
# again, checking that nothing of it is left (needs the superuser).
# Needs the Debian packages dpkg-dev, desktop-file-utils, appstream, lintian.
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/..")
if [ ! -x "${1:-build}/app/detagger" ] || [ ! -x "${1:-build}/cli/detagger-cli" ]; then
  echo "check-package.sh: ${1:-build}/ holds no build of both programs; make it with bash scripts/build-and-test.sh" \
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
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "the package holds other files than expected:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
grep -q 'libqt6widgets6' <<< "$(dpkg-deb -f "$deb" Depends)" || { echo "no Qt dependency worked out" >&2; exit 1; }

desktop-file-validate "$source_dir/resources/org.detagger.Detagger.desktop"
appstreamcli validate --no-net "$source_dir/resources/org.detagger.Detagger.metainfo.xml" >/dev/null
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

if [ "${INSTALL:-0}" = 1 ]; then
  apt-get install -y -q "./$deb" >/dev/null
  files=$(dpkg -L detagger)
  detagger-cli --version
  bash "$(dirname "$0")/with-display.sh" 1024x768x24 bash -c 'XDG_CONFIG_HOME=$(mktemp -d) detagger & p=$!; timeout 10 xdotool search --sync --name "^Detagger$" >/dev/null; kill $p'
  apt-get remove -y -q detagger >/dev/null
  for f in $files; do
    if [ -e "$f" ] && [ ! -d "$f" ]; then echo "left behind: $f" >&2; exit 1; fi
  done
fi
echo "check-package: $deb holds what it should; lintian: ${lintian_report:-no findings}"
