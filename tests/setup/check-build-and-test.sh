#!/usr/bin/env bash
# check-build-and-test.sh path/to/scripts - runs the README's test command
# (build-and-test.sh, with the real install-deps.sh beside it) on a machine
# that seems to have none of the packages, with cmake, ctest, apt-get and the
# Windows part replaced by stand-ins that only record how they were called.
# A plain user with no sudo must be told every package of the whole run in
# the first message, before anything is built; through sudo all of them come
# in one apt-get call, then the native build and tests, then the test
# across hosts, then the Windows part, then the arm64 part; where the test
# across hosts cannot run (a plain user, a tool missing, no network
# namespaces) its one line says why and the rest goes on. --native asks for
# no package of the three and leaves them out. The plain user is nobody when this runs as root.
set -euo pipefail
scripts=$(realpath "$1")
# shellcheck source=as-a-user.sh
source "$(dirname "${BASH_SOURCE[0]}")/as-a-user.sh"
work=$(user_work_folder) || { echo "skipped: no temporary folder that a plain user can reach"; exit 77; }
trap 'rm -rf "$work"' EXIT
mkdir -m 755 "$work/bin" "$work/sudo-bin" "$work/tree" "$work/tree/scripts" "$work/tree/tests" "$work/tree/tests/hosts"
mkdir -m 777 "$work/log"
cp "$scripts/build-and-test.sh" "$scripts/install-deps.sh" "$scripts/skipped-tests.sh" "$work/tree/scripts/"
chmod 644 "$work/tree/scripts/"*

for tool in bash env id grep dirname nproc; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
recorder() {  # name: a stand-in that logs its arguments and succeeds
  printf '#!/bin/sh\necho "%s $*" >> %s/log/calls\n' "$1" "$work" > "$2"
  chmod 755 "$2"
}
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
chmod 755 "$work/bin/dpkg-query"
recorder apt-get "$work/bin/apt-get"
recorder cmake "$work/bin/cmake"
recorder ctest "$work/bin/ctest"
recorder test-windows.sh "$work/tree/scripts/test-windows.sh"
recorder test-arm64.sh "$work/tree/scripts/test-arm64.sh"
recorder check-across-hosts.sh "$work/tree/tests/hosts/check-across-hosts.sh"
chmod 644 "$work/tree/scripts/test-windows.sh" "$work/tree/scripts/test-arm64.sh" "$work/tree/tests/hosts/check-across-hosts.sh"
cat > "$work/sudo-bin/sudo" <<FAKE
#!/bin/sh
exec "$work/bin/env" -i PATH="$work/bin" "\$@"
FAKE
chmod 755 "$work/sudo-bin/sudo"

calls() { cat "$work/log/calls" 2>/dev/null; }
names() { [[ " $2 " == *" $1 "* ]]; }  # package text
# Packages of the native run, of the test across hosts, of the Windows
# build and run, and of the arm64 build and run.
native="qt6-base-dev libgtest-dev xvfb openbox lintian"
full_only="g++-mingw-w64-x86-64 nsis wine wine64 openssh-server parallel rsync g++-aarch64-linux-gnu qemu-user"

# A plain user with no sudo: one line, every package, nothing built.
rm -f "$work/log/calls"
status=0
as_user env -i PATH="$work/bin" bash "$work/tree/scripts/build-and-test.sh" > "$work/out" 2> "$work/err" || status=$?
[ "$status" -ne 0 ] || fail "without sudo the test command succeeded"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "without sudo it said $(wc -l < "$work/err") lines: $(cat "$work/err")"
for p in $native $full_only; do
  names "$p" "$(sed -n 's/.*as root, run: apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install //p' "$work/err")" ||
    fail "the first message does not name $p: $(cat "$work/err")"
done
[ -z "$(calls)" ] || fail "without the packages it went on: $(calls)"

# Through sudo: the packages in one call, each once, then build, test, the
# hosts, the Windows and the arm64 part, in that order.
rm -f "$work/log/calls"
as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/tree/scripts/build-and-test.sh" > "$work/out" 2> "$work/err" ||
  fail "with sudo: $(cat "$work/err")"
installs=$(calls | grep '^apt-get install' || true)
[ "$(wc -l <<< "$installs")" -eq 1 ] || fail "not one apt-get install: $installs"
for p in $native $full_only; do
  names "$p" "$installs" || fail "apt-get was not asked for $p: $installs"
done
[ "$(tr ' ' '\n' <<< "$installs" | grep -cx cmake)" -eq 1 ] || fail "a package asked for twice: $installs"
[ "$(calls | grep -v '^apt-get' | awk '{print $1}' | tr '\n' ' ')" = "cmake cmake ctest check-across-hosts.sh test-windows.sh test-arm64.sh " ] ||
  fail "the steps after the packages: $(calls | grep -v '^apt-get' | tr '\n' ';')"

# Native tests that fail: none of the test across hosts, the Windows part
# and the arm64 part runs, and the last line says so.
rm -f "$work/log/calls"
mkdir -m 755 "$work/failing-bin"
printf '#!/bin/sh\necho "ctest $*" >> %s/log/calls\nexit 8\n' "$work" > "$work/failing-bin/ctest"
chmod 755 "$work/failing-bin/ctest"
status=0
as_user env -i PATH="$work/failing-bin:$work/sudo-bin:$work/bin" bash "$work/tree/scripts/build-and-test.sh" \
  > "$work/out" 2> "$work/err" || status=$?
[ "$status" -eq 8 ] || fail "failing native tests: status $status"
[ "$(tail -n 1 "$work/err")" = "build-and-test: native tests failed; the test across hosts, the Windows part and the arm64 part did not run" ] ||
  fail "failing native tests: the last line was: $(tail -n 1 "$work/err")"
[[ $(calls) != *test-windows.sh* && $(calls) != *check-across-hosts.sh* && $(calls) != *test-arm64.sh* ]] ||
  fail "failing native tests: a later part ran: $(calls | tr '\n' ';')"

# The test across hosts fails: the Windows and the arm64 part still run,
# the last line names the part that failed, and so does the status.
rm -f "$work/log/calls"
cp "$work/tree/tests/hosts/check-across-hosts.sh" "$work/recording-hosts"
printf 'echo "check-across-hosts.sh $*" >> %s/log/calls\nexit 3\n' "$work" > "$work/tree/tests/hosts/check-across-hosts.sh"
status=0
as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/tree/scripts/build-and-test.sh" > "$work/out" 2> "$work/err" ||
  status=$?
cp "$work/recording-hosts" "$work/tree/tests/hosts/check-across-hosts.sh"
[ "$status" -eq 1 ] || fail "failing test across hosts: status $status"
[ "$(tail -n 1 "$work/err")" = "build-and-test: the test across hosts failed" ] ||
  fail "failing test across hosts: the last line was: $(tail -n 1 "$work/err")"
[[ $(calls) == *test-windows.sh* ]] || fail "failing test across hosts: the Windows part did not run"
[[ $(calls) == *test-arm64.sh* ]] || fail "failing test across hosts: the arm64 part did not run"

# The Windows part fails: the arm64 part still runs; the arm64 part fails
# after a Windows part that passed: the last line names the one that failed.
for part in windows arm64; do
  rm -f "$work/log/calls"
  cp "$work/tree/scripts/test-$part.sh" "$work/recording-$part"
  printf 'echo "test-%s.sh $*" >> %s/log/calls\nexit 1\n' "$part" "$work" > "$work/tree/scripts/test-$part.sh"
  status=0
  as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/tree/scripts/build-and-test.sh" > "$work/out" 2> "$work/err" ||
    status=$?
  cp "$work/recording-$part" "$work/tree/scripts/test-$part.sh"
  said=$([ "$part" = windows ] && echo "the Windows part" || echo "the arm64 part")
  [ "$status" -eq 1 ] || fail "failing $said: status $status"
  [ "$(tail -n 1 "$work/err")" = "build-and-test: $said failed" ] ||
    fail "failing $said: the last line was: $(tail -n 1 "$work/err")"
  [[ $(calls) == *test-windows.sh*test-arm64.sh* ]] || fail "failing $said: the calls were: $(calls | tr '\n' ';')"
done

# Where the test across hosts cannot run, the real one says why in one line
# and the test command goes on to the Windows part and succeeds; it makes
# nothing on the way. Each case: who runs it, a tool it lacks, the reason.
# The hosts' tools are stand-ins that record their calls, "ip" failing as
# it does where network namespaces cannot be made.
cp "$scripts/../tests/hosts/check-across-hosts.sh" "$work/tree/tests/hosts/"
mkdir -p "$work/tree/build/cli"
: > "$work/tree/build/cli/detagger-cli"
: > "$work/tree/README.md"
chmod -R a+rX "$work/tree"
ln -s "$(command -v realpath)" "$work/bin/realpath"
hosts_tools="ip unshare useradd userdel ssh ssh-keygen parallel rsync find timeout"
skip_cases=(
  "user||needs the superuser, to make network namespaces, an sshd and a user"
  "root|parallel|missing parallel (bash scripts/install-deps.sh hosts)"
  "root||network namespaces cannot be made here (ip netns add failed)"
)
for row in "${skip_cases[@]}"; do
  IFS='|' read -r who lacking reason <<< "$row"
  if [ "$who" = root ] && [ "$(id -u)" -ne 0 ]; then
    echo "not root: the skip for '$reason' is not checked"
    continue
  fi
  if [ "$who" = root ] && [ ! -x /usr/sbin/sshd ]; then
    echo "no /usr/sbin/sshd here: the skip for '$reason' is not checked"
    continue
  fi
  rm -rf "$work/log/calls" "$work/log/hosts-calls" "$work/hosts-bin"
  mkdir -m 755 "$work/hosts-bin"
  for tool in $hosts_tools; do
    [ "$tool" = "$lacking" ] && continue
    printf '#!/bin/sh
echo "%s $*" >> %s/log/hosts-calls
[ %s != ip ]
' "$tool" "$work" "$tool" > "$work/hosts-bin/$tool"
    chmod 755 "$work/hosts-bin/$tool"
  done
  run_as=(as_user)
  [ "$who" = root ] && run_as=()
  status=0
  "${run_as[@]}" env -i PATH="$work/sudo-bin:$work/bin:$work/hosts-bin" bash "$work/tree/scripts/build-and-test.sh" \
    > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "across hosts skipped ($reason): status $status: $(cat "$work/err")"
  [ "$(grep -c '^across hosts: ' "$work/out")" -eq 1 ] && grep -qxF "across hosts: skipped: $reason" "$work/out" ||
    fail "across hosts skipped ($reason): it said: $(grep '^across hosts' "$work/out" | tr '\n' ';')"
  [[ $(calls) == *test-windows.sh*test-arm64.sh* ]] || fail "across hosts skipped ($reason): the Windows or the arm64 part did not run"
  made=$(grep -v -e '^ip netns pids' -e '^ip netns del' "$work/log/hosts-calls" 2>/dev/null | grep -v -x 'ip netns add .*' || true)
  [ -z "$made" ] || fail "across hosts skipped ($reason): it went on to: $(tr '\n' ';' <<< "$made")"
done
recorder check-across-hosts.sh "$work/tree/tests/hosts/check-across-hosts.sh"
chmod 644 "$work/tree/tests/hosts/check-across-hosts.sh"

# --native: no package of the hosts, Windows or arm64, none of those parts.
rm -f "$work/log/calls"
as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/tree/scripts/build-and-test.sh" --native > "$work/out" 2> "$work/err" ||
  fail "--native: $(cat "$work/err")"
for p in $full_only; do
  ! names "$p" "$(calls | grep '^apt-get install')" || fail "--native asked for $p"
done
grep -q '^apt-get install.* qt6-base-dev' <<< "$(calls)" || fail "--native did not ask for the native packages: $(calls)"
[ "$(calls | grep -v '^apt-get' | awk '{print $1}' | tr '\n' ' ')" = "cmake cmake ctest " ] ||
  fail "--native's steps: $(calls | grep -v '^apt-get' | tr '\n' ';')"

# Anything else is a usage error before anything runs.
rm -f "$work/log/calls"
status=0
as_user env -i PATH="$work/sudo-bin:$work/bin" bash "$work/tree/scripts/build-and-test.sh" --nativ > "$work/out" 2> "$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q 'usage: build-and-test.sh \[--native\]' "$work/err" && [ -z "$(calls)" ] ||
  fail "an unknown switch: status $status, $(cat "$work/err"), calls: $(calls)"

[ "$failures" -eq 0 ] && echo "build-and-test: all cases passed"
[ "$failures" -eq 0 ]
