#!/usr/bin/env bash
# check-install-deps.sh path/to/install-deps.sh - runs the set-up script on a
# machine that seems to have none of the packages (dpkg-query answers "not
# installed"), with an apt-get that only records how it was called. As a
# plain user with no sudo the script must say in one line what to run as
# root and fail without calling apt-get; through sudo, which empties the
# environment as the real one does, and as root it must keep apt-get from
# asking questions. The plain user is nobody when this runs as root.
set -euo pipefail
script=$(realpath "$1")
# shellcheck source=as-a-user.sh
source "$(dirname "${BASH_SOURCE[0]}")/as-a-user.sh"
work=$(user_work_folder) || { echo "skipped: no temporary folder that a plain user can reach"; exit 77; }
trap 'rm -rf "$work"' EXIT
mkdir -m 755 "$work/bin" "$work/sudo-bin"
mkdir -m 777 "$work/log"
cp "$script" "$work/install-deps.sh"
chmod 644 "$work/install-deps.sh"

# The tools the script calls, and nothing else: no sudo among them.
for tool in bash env id grep; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
exit 1
FAKE
cat >"$work/bin/apt-get" <<FAKE
#!/bin/sh
echo "DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} apt-get \$*" >>"$work/log/apt-get"
FAKE
# A sudo that resets the environment, as the real one does by default.
cat >"$work/sudo-bin/sudo" <<FAKE
#!/bin/sh
echo "sudo \$*" >>"$work/log/sudo"
exec "$work/bin/env" -i PATH="$work/bin" "\$@"
FAKE
chmod 755 "$work/bin/dpkg-query" "$work/bin/apt-get" "$work/sudo-bin/sudo"

reset_logs() { rm -f "$work/log/apt-get" "$work/log/sudo"; }
window_packages="g++ cmake make qt6-base-dev"
hosts_packages="openssh-server openssh-client parallel rsync iproute2"
arm64_packages="g++-aarch64-linux-gnu qemu-user"
expected="DEBIAN_FRONTEND=noninteractive apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $window_packages"

# A plain user with no sudo.
reset_logs
status=0
as_user env -i PATH="$work/bin" bash "$work/install-deps.sh" run >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || fail "without sudo the script succeeded"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "without sudo it said $(wc -l <"$work/err") lines: $(cat "$work/err")"
# The line names the packages of every set, not only the window's, each
# once: one trip as root serves both README commands (the test across
# hosts, the Windows and the arm64 part included), and it asks no questions.
command_line=$(sed -n 's/.*as root, run: apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends //p' "$work/err")
[[ $command_line == "$window_packages "* ]] || fail "without sudo it did not say what to run as root: $(cat "$work/err")"
for p in libgtest-dev lintian $hosts_packages g++-mingw-w64-x86-64 nsis wine wine64 $arm64_packages; do
  [ "$(tr ' ' '\n' <<< "$command_line" | grep -cxF -- "$p")" -eq 1 ] ||
    fail "without sudo the line to run as root does not name $p once: $(cat "$work/err")"
done
[ ! -e "$work/log/apt-get" ] || fail "without sudo apt-get was called: $(cat "$work/log/apt-get")"

# A plain user with sudo: the setting gets through the emptied environment.
reset_logs
as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/install-deps.sh" run >"$work/out" 2>"$work/err" ||
  fail "with sudo: $(cat "$work/err")"
[ "$(cat "$work/log/apt-get" 2>/dev/null)" = "$expected" ] ||
  fail "with sudo apt-get ran as: $(cat "$work/log/apt-get" 2>/dev/null)"
[ "$(wc -l <"$work/log/sudo" 2>/dev/null)" = 2 ] || fail "sudo was not used for both steps"

# The whole list, for the test run: the window's packages and the rest.
reset_logs
as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/install-deps.sh" >"$work/out" 2>"$work/err" ||
  fail "all packages: $(cat "$work/err")"
grep -q -- "--no-install-recommends $window_packages libgtest-dev .* lintian\$" "$work/log/apt-get" ||
  fail "the whole list was not asked for: $(cat "$work/log/apt-get" 2>/dev/null)"

# The test across hosts alone: its packages and no other.
reset_logs
as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/install-deps.sh" hosts >"$work/out" 2>"$work/err" ||
  fail "the hosts' packages: $(cat "$work/err")"
[ "$(tail -n 1 "$work/log/apt-get" 2>/dev/null)" = \
  "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $hosts_packages" ] ||
  fail "the hosts' packages were asked for as: $(cat "$work/log/apt-get" 2>/dev/null)"

# The arm64 part alone: the cross compiler, the emulator and what builds
# the tests, and nothing of the window or of Windows.
reset_logs
as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/install-deps.sh" arm64-test >"$work/out" 2>"$work/err" ||
  fail "the arm64 part's packages: $(cat "$work/err")"
[ "$(tail -n 1 "$work/log/apt-get" 2>/dev/null)" = \
  "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $arm64_packages libgtest-dev cmake make dpkg-dev lintian" ] ||
  fail "the arm64 part's packages were asked for as: $(cat "$work/log/apt-get" 2>/dev/null)"

# Root needs no sudo and keeps apt-get quiet as well.
if [ "$(id -u)" -eq 0 ]; then
  reset_logs
  env -i PATH="$work/sudo-bin:$work/bin" bash "$work/install-deps.sh" run >"$work/out" 2>"$work/err" ||
    fail "as root: $(cat "$work/err")"
  [ "$(cat "$work/log/apt-get" 2>/dev/null)" = "$expected" ] ||
    fail "as root apt-get ran as: $(cat "$work/log/apt-get" 2>/dev/null)"
  [ ! -e "$work/log/sudo" ] || fail "root went through sudo"
else
  echo "not root: the case of root is not checked"
fi

[ "$failures" -eq 0 ] && echo "install-deps: all cases passed"
[ "$failures" -eq 0 ]
