#!/usr/bin/env bash
# install-deps.sh [SET...] - installs the Debian packages Detagger needs, for
# every SET given in one go: "run" those that building and starting the
# window need, "all" (the default) those of the whole native test run and the
# package check as well; "hosts" those of the test across hosts (an sshd
# per host, GNU parallel, rsync; where systemd runs, installing
# openssh-server starts the system's own sshd too); "windows-package" those
# that cross-build the Windows programs and their packages, "windows-test"
# those that also run them under wine on a virtual display; "arm64-test"
# those that cross-build the engine and detagger-cli for Linux on 64-bit
# ARM, run their tests under qemu-aarch64 and check their package.
# Does nothing when they are all present already. Not run as root, it goes
# through sudo; where there is no sudo it says in one line what to run as
# root and fails. That line names every missing package of every set, not
# only those asked for, so that one trip as root serves both the command
# that builds and starts the window and the one that runs every test.
set -euo pipefail

run_packages=(g++ cmake make qt6-base-dev)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils openbox
  e2fsprogs mandoc acl attr
  dpkg-dev desktop-file-utils appstream lintian
)
hosts_packages=(openssh-server openssh-client parallel rsync iproute2)
windows_package_packages=(g++-mingw-w64-x86-64 nsis cmake make)
windows_test_packages=(wine wine64 libgtest-dev xvfb xdotool x11-utils)
arm64_test_packages=(g++-aarch64-linux-gnu qemu-user libgtest-dev cmake make dpkg-dev lintian)
[ $# -gt 0 ] || set -- all
every_set=(all hosts windows-test arm64-test)
set_packages() {  # SET: prints its packages, one a line
  case $1 in
    run) printf '%s\n' "${run_packages[@]}" ;;
    all) printf '%s\n' "${run_packages[@]}" "${test_packages[@]}" ;;
    hosts) printf '%s\n' "${hosts_packages[@]}" ;;
    windows-package) printf '%s\n' "${windows_package_packages[@]}" ;;
    windows-test) printf '%s\n' "${windows_package_packages[@]}" "${windows_test_packages[@]}" ;;
    arm64-test) printf '%s\n' "${arm64_test_packages[@]}" ;;
    *) return 1 ;;
  esac
}
# missing_of SET...: the packages of the sets not installed yet, each once,
# in the order the sets name them.
missing_of() {
  local set p status
  declare -A listed=()
  for set in "$@"; do
    while read -r p; do
      [ -z "${listed[$p]:-}" ] || continue
      listed[$p]=1
      # Read whole before testing: a reader that stops early would fail the pipe.
      status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) || status=
      [ "$status" = "install ok installed" ] || echo "$p"
    done < <(set_packages "$set")
  done
}
for set in "$@"; do
  set_packages "$set" > /dev/null ||
    { echo "usage: install-deps.sh [run|all|hosts|windows-package|windows-test|arm64-test]..." >&2; exit 2; }
done
mapfile -t missing < <(missing_of "$@")
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo resets the environment, so the setting goes in through env.
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  mapfile -t missing < <(missing_of "${every_set[@]}")
  echo "install-deps.sh: installing packages needs root and there is no sudo; as root, run:" \
    "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
