#!/usr/bin/env bash
# test-windows.sh - the engine, detagger-cli and the window on 64-bit
# Windows: installs what it needs from Debian (mingw-w64, wine, GoogleTest's
# sources, a virtual display and the tools that drive it), cross-builds the
# engine, detagger-cli, the window detagger.exe and the test suites into
# build-windows/, and runs them under wine in a throwaway WINEPREFIX: the
# suite, then detagger-cli on file names in several scripts, on line ends
# through files and the standard streams, and on files it must refuse; then
# the packages, and the window and the installer, driven on a virtual
# display (tests/windows/drive-window.sh).
# Every wine program runs on a virtual display of this script's own, from the
# first on: nothing of wine shows on the screen the command was started
# from. What the emulated programs write to their console goes into
# build-windows/test-logs/ (wine writes a console slowly, character by
# character); this script prints the results.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh windows-test

# The toolchain is read only when the build folder is made; named again,
# CMake would say that it went unused.
toolchain=()
[ -f build-windows/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B build-windows "${toolchain[@]}" -DDETAGGER_BUILD_GUI=OFF -DDETAGGER_BUILD_TESTS=ON \
  -DDETAGGER_BUILD_BENCH=OFF -DDETAGGER_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build build-windows -j "$(nproc)"

work=$(mktemp -d)
# wine keeps its server's socket folder in the temporary folder, and a
# private one (TMPDIR) would keep it after the run: give wine one of its own
# inside the folder that goes at the end.
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
logs=build-windows/test-logs
rm -rf "$logs"
mkdir -p "$logs"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=C.UTF-8
# No Mono or Gecko: a prefix without them comes up without asking. No menu
# builder: it would copy the installer's Start-menu entry and icons into
# the desktop menus of whoever runs the tests.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
servers=()
cleanup() {
  umount "$work/full" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ ${#servers[@]} -eq 0 ] || kill "${servers[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cli=build-windows/cli/detagger-cli.exe
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# start_display NAME [Xvfb options]: an X server on a free number it picks
# itself; sets $display to ":number", or to nothing when none could start.
# No reset when the last client leaves: a server resetting refuses
# connections, and the waits here connect and leave every tenth of a second.
start_display() {
  local name=$1
  shift
  display=
  command -v Xvfb > /dev/null || return 0
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3> "$work/$name.number" > "$work/$name.log" 2>&1 &
  servers+=($!)
  for _ in $(seq 50); do [ -s "$work/$name.number" ] && break; sleep 0.1; done
  [ -s "$work/$name.number" ] && display=":$(head -n 1 "$work/$name.number")"
  return 0
}
# The screen the command was started from gets a stand-in that records each
# program connecting to it (an X server's audit trail), so that a wine
# program started with the user's DISPLAY shows here as a failure, never on
# the user's screen. Then the display the programs run on.
start_display started-from -audit 2 -screen 0 640x480x24
stand_in=$display
[ -z "$stand_in" ] || export DISPLAY=$stand_in
start_display virtual -screen 0 1024x768x24
if [ -n "$display" ]; then export DISPLAY=$display; else unset DISPLAY; fi
unset WAYLAND_DISPLAY

# A machine whose kernel or sandbox cannot run wine at all is no Windows test.
if ! grep -q ready <<< "$(wine cmd.exe /c echo ready 2>/dev/null)"; then
  echo "test-windows: skipped: wine cannot run programs on this machine"
  exit 0
fi

# A wine server ends a moment after its last program; a program that starts
# just then can find it gone ("recvmsg: Connection reset by peer"). One
# server that stays until the end serves every run.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p

echo "-- engine, model, command-line parser and window command suites under wine (their output: $logs/)"
for suite in engine/engine_tests model/model_tests cli/cli_options_tests ui/window_commands_tests; do
  name=$(basename "$suite")
  if wine "build-windows/tests/$suite.exe" > "$logs/$name.log" 2>&1; then
    passed=$(tr -d '\r' < "$logs/$name.log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p')
    skipped=$(tr -d '\r' < "$logs/$name.log" | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:$/\1/p')
    echo "$name: ${passed:-0} passed${skipped:+, $skipped skipped (each says why in $logs/$name.log)}"
  else
    tr -d '\r' < "$logs/$name.log" | grep -E '^\[  FAILED  \]|Failure$' || tail -n 20 "$logs/$name.log"
    fail "$name: see $logs/$name.log"
  fi
done

echo "-- detagger-cli under wine"
# The header: three lines of 67 bytes and an empty line, each with CR LF.
head -c $((3 * 69 + 2)) tests/fixtures/worked-example.txt > "$work/header.txt"

for name in plain "café" "Привет" "Γειά" "日本語" "😀" "a b & c"; do
  mkdir -p "$work/$name"
  printf '<b>x</b>&amp;y' > "$work/$name/$name.htm"
  if wine "$cli" "$work/$name/$name.htm" "$work/$name/$name.txt" 2> "$work/err.txt" &&
     [ "$(tail -c 3 "$work/$name/$name.txt")" = "x&y" ]; then
    echo "converted: $name"
  else
    fail "file name $name: $(cat "$work/err.txt")"
  fi
done

# Line ends, through a file and through the standard streams.
printf 'a\r\nb\nc\rd\r\n' > "$work/lines.htm"
{ cat "$work/header.txt"; printf 'a\r\nb\nc\rd\r\n'; } > "$work/expected.txt"
wine "$cli" "$work/lines.htm" "$work/lines.txt"
cmp -s "$work/lines.txt" "$work/expected.txt" || fail "line ends through files"
wine "$cli" - - < "$work/lines.htm" > "$work/piped.txt"
cmp -s "$work/piped.txt" "$work/expected.txt" || fail "line ends through the standard streams"
[ "$failures" -gt 0 ] || echo "line ends: unchanged through files and streams"

# Files that must be refused, each named in the message.
expect_refusal() {  # expected-message-part command...
  local part=$1
  shift
  if "$@" 2> "$work/err.txt"; then
    fail "accepted: $*"
  elif ! grep -qF -- "$part" "$work/err.txt"; then
    fail "message for $*: $(cat "$work/err.txt")"
  else
    echo "refused: $(cat "$work/err.txt")"
  fi
}
expect_refusal "cannot open $work/Привет/нет.htm for reading" wine "$cli" "$work/Привет/нет.htm" "$work/x.txt"
expect_refusal "cannot open $work for reading" wine "$cli" "$work" "$work/x.txt"
expect_refusal "cannot open $work/plain for writing" wine "$cli" "$work/lines.htm" "$work/plain"
expect_refusal "is the same file as the input" wine "$cli" "$work/lines.htm" "$work/lines.htm"
# The batch form plans every text before it writes one: a text that would
# replace one of the inputs stops the batch, and the input stays as it was.
mkdir -p "$work/site"
printf 'not a page' > "$work/site/notes.txt"
# Its message names the path once, spelled as it was given.
expect_refusal "detagger-cli: $work/site/notes.txt: the text of this input would replace it" \
  wine "$cli" -d "$work/site" "$work/site/notes.txt"
grep -q '\\' "$work/err.txt" && fail "the refusal mixes separators: $(cat "$work/err.txt")"
[ "$(cat "$work/site/notes.txt")" = "not a page" ] || fail "the batch replaced its own input"

# Two pages whose texts differ only in letter case would write one file:
# the batch stops before writing either, as for one name.
mkdir -p "$work/caseA" "$work/caseB"
printf 'A' > "$work/caseA/Page.htm"
printf 'B' > "$work/caseB/page.htm"
expect_refusal "would both write $work/cased/page.txt" wine "$cli" -d "$work/cased" "$work/caseA/Page.htm" "$work/caseB/page.htm"
[ -z "$(ls -A "$work/cased" 2>/dev/null)" ] || fail "a text was written although two would have one name"

# Names no Windows folder holds: a line feed, which no Windows name may
# hold (the system refuses to open it: its own reason, not "a device"), and
# bytes that are no UTF-8, which the emulator lists alike as U+FFFD: each
# of the two is reported as a name the system cannot tell apart from the
# other, and neither is taken for the other nor stops the batch.
mkdir -p "$work/odd"
printf 'x' > "$work/odd/bad"$'\xff'".htm"
printf 'y' > "$work/odd/bad"$'\xfe'".htm"
printf 'z' > "$work/odd/two"$'\n'"lines.htm"
printf '<b>ok</b>' > "$work/odd/ok.htm"
set +e
wine "$cli" -r -d "$work/oddout" "$work/odd" 2> "$work/err.txt"
status=$?
set -e
odd=$(tr -d '\r' < "$work/err.txt")
alike=$(grep -c "bad.*\.htm for reading: the folder lists more than one file by this name, which the system cannot tell apart$" <<< "$odd" || true)
if [ "$status" -eq 1 ] && [ "$alike" -eq 2 ] && grep -q "'\$'\\\\n''lines.htm' for reading: " <<< "$odd" &&
   [ "$(wc -l <<< "$odd")" -eq 3 ] && ! grep -q "is a device\|would both write" <<< "$odd" &&
   [ "$(ls "$work/oddout")" = ok.txt ]; then
  echo "names no Windows folder holds: each reported with its own reason, the other page converted"
else
  fail "names no Windows folder holds: exit $status, texts: $(ls "$work/oddout" 2>/dev/null | tr '\n' ' '), messages: $odd"
fi

# The devices NUL and CON are written directly, as /dev/null is on Linux
# (CON needs a console: script gives the program a terminal).
printf '<b>x</b>' > "$work/device.htm"
if (cd "$work" && wine "$OLDPWD/$cli" device.htm NUL 2> "$work/err.txt") && [ ! -e "$work/NUL" ]; then
  echo "devices: NUL written"
else
  fail "NUL as OUTPUT: $(cat "$work/err.txt")"
fi
if command -v script >/dev/null; then
  script -qec "wine $cli $work/device.htm CON; echo status=\$?" /dev/null > "$work/console.txt" 2>&1 || true
  if grep -q 'status=0' "$work/console.txt" && grep -q 'Converted from HTML to text' "$work/console.txt"; then
    echo "devices: CON written on the console"
  else
    fail "CON as OUTPUT: $(tr -d '\r' < "$work/console.txt" | tail -n 3)"
  fi
fi

# Folders whose full path is far past 260 characters are walked, every
# page found and converted, and nothing of the current folder is taken
# for theirs.
deep="$work/deep"
level=$(printf 'd%.0s' $(seq 60))
folder=$deep
mkdir -p "$folder"
for i in 1 2 3 4 5 6 7 8; do
  printf '<b>%s</b>' "$i" > "$folder/p$i.htm"
  folder="$folder/$level$i"
  mkdir -p "$folder"
done
printf '<b>last</b>' > "$folder/last.htm"
printf 'not here' > "$work/stray.htm"
if (cd "$work" && wine "$OLDPWD/$cli" -r -d "$work/deep-texts" "$deep" 2> "$work/err.txt") &&
   [ "$(find "$work/deep-texts" -type f | wc -l)" -eq 9 ] && [ -f "$folder/last.htm" ] &&
   [ "$(tail -c 4 "$(find "$work/deep-texts" -name last.txt)")" = "last" ]; then
  echo "long paths: 9 pages below a path of ${#folder} characters converted"
else
  fail "long paths: $(find "$work/deep-texts" -type f 2>/dev/null | wc -l) texts; $(cat "$work/err.txt")"
fi

# A full disk is named as one, in detagger-cli and in the window's model
# alike: a small file system of its own, where the superuser may mount one.
full="$work/full"
mkdir -p "$full"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
  head -c 1000000 /dev/zero | tr '\0' x > "$work/big.htm"
  expect_refusal "cannot write $full/out.txt: No space left on device" wine "$cli" "$work/big.htm" "$full/out.txt"
  DETAGGER_FULL_FOLDER="$full" wine build-windows/tests/model/model_tests.exe --gtest_filter='*FullDisk*' \
    > "$work/full.log" 2>&1 && grep -q '^\[       OK \] Model.FullDiskIsReportedAsSuch' "$work/full.log" &&
    echo "full disk: the window's model says so" || fail "full disk in the window's model: $(tail -n 5 "$work/full.log")"
  umount "$full"
else
  echo "full disk: skipped (mounting a small file system needs the superuser)"
fi

# The command line as getopt_long reads it from the UTF-8 that wmain makes:
# bundled options with a folder in another script, and a usage error.
mkdir -p "$work/site"
printf '<i>y</i>' > "$work/site/Привет.htm"
if wine "$cli" --threads=2 -rd"$work/текст" "$work/site" 2> "$work/err.txt" &&
   [ "$(tail -c 1 "$work/текст/Привет.txt")" = "y" ]; then
  echo "bundled options: -rd$work/текст"
else
  fail "bundled options: $(cat "$work/err.txt")"
fi
status=0
wine "$cli" --threads=0 a b 2> "$work/err.txt" || status=$?
if [ "$status" -eq 2 ] && [ "$(tr -d '\r' < "$work/err.txt")" = "detagger-cli: --threads needs a number from 1 to 64
Try 'detagger-cli --help' for more information." ]; then
  echo "usage error: $(head -n 1 "$work/err.txt")"
else
  fail "usage error (status $status): $(cat "$work/err.txt")"
fi

echo "-- the packages"
bash scripts/package-windows.sh > "$logs/package.log" 2>&1 || { cat "$logs/package.log"; fail "packages not built"; }
setup=$(sed -n 's/^package-windows: \(.*setup\.exe\)$/\1/p' "$logs/package.log")
zip=$(sed -n 's/^package-windows: \(.*\.zip\)$/\1/p' "$logs/package.log")
# The zip: the two programs and the users' README, in one folder.
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$OLDPWD/$zip")
contents=$(cd "$work/zip" && find . -type f | sort | tr '\n' ' ')
[ "$contents" = "./Detagger/README.txt ./Detagger/detagger-cli.exe ./Detagger/detagger.exe " ] &&
  echo "zip: $contents" || fail "the zip holds $contents"
# Its README.txt is the users' text: for Windows' editors every line ends in
# CR LF; it names the version; its command lines are the ones the program's
# own help gives, and no build step of the developers' README is in it.
readme="$work/zip/Detagger/README.txt"
if [ -f "$readme" ]; then
  grep -qv $'\r$' "$readme" && fail "README.txt: a line without CR LF"
  grep -q '^Version 2\.00\.0005\.'$'\r$' "$readme" || fail "README.txt names no version 2.00.0005"
  usage=$(wine "$cli" --help 2> /dev/null | tr -d '\r' | sed -n 's/^\(Usage:\)\{0,1\} *detagger-cli \(\[.*\)$/detagger-cli.exe \2/p')
  described=$(tr -d '\r' < "$readme" | sed -n 's/^  \(detagger-cli\.exe \[.*\)$/\1/p')
  [ -n "$usage" ] && [ "$usage" = "$described" ] && echo "README.txt: the users' text, with the usage detagger-cli.exe --help gives" ||
    fail "README.txt's command lines: '$described', the program's: '$usage'"
  ! grep -qE 'apt-get|cmake|build-and-test' "$readme" || fail "README.txt holds the developers' build steps"
  [ "$(wc -c < "$readme")" -lt 4096 ] || fail "README.txt is $(wc -c < "$readme") bytes, no short text"
  # Faults go somewhere that delivers, and the version is said as each
  # program shows it: About's credit line says 2.00.
  ! grep -q '\.example' "$readme" || fail "README.txt names an address that cannot deliver"
  tr -d '\r' < "$readme" | tr '\n' ' ' | grep -q '"Information" shows 2\.00)' ||
    fail "README.txt does not say that Information shows 2.00"
else
  fail "the zip has no README.txt"
fi

echo "-- the window and the installer under wine"
bash tests/windows/drive-window.sh build-windows "$work" "$setup" || failures=$((failures + 1))

# The batch form walks a folder with -r, its subfolders mirrored under DIR.
mkdir -p "$work/tree/sub"
printf '<b>top</b>' > "$work/tree/top.htm"
printf '<i>deep</i>' > "$work/tree/sub/deep.HTML"
if wine "$cli" -r -d "$work/texts" "$work/tree" 2> "$work/err.txt" &&
   [ "$(tail -c 3 "$work/texts/top.txt")" = "top" ] && [ "$(tail -c 4 "$work/texts/sub/deep.txt")" = "deep" ]; then
  echo "batch: a folder walked with -r, mirrored under DIR"
else
  fail "batch -r: $(cat "$work/err.txt")"
fi

# Nothing of the run reached the screen the command was started from.
if [ -n "$stand_in" ]; then
  reached=$(grep -c ' connected from ' "$work/started-from.log" || true)
  [ "$reached" -eq 0 ] && echo "the screen the command was started from: no program of the run shown there" ||
    fail "$reached programs connected to the screen the command was started from: $(grep ' connected from ' "$work/started-from.log" | head -n 3)"
fi

if [ "$failures" -eq 0 ]; then
  echo "test-windows: all passed"
else
  echo "test-windows: $failures failed"
  exit 1
fi
