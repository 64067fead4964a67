#!/usr/bin/env bash
# failing-devices.sh DETAGGER_CLI - detagger-cli against a device that fails
# under it, on a file system of its own (needs the superuser and loop
# devices; exits 77, "skipped", without them):
#   - an input whose blocks lie past the end of its device, as on a disk
#     that lost part of its surface: exit 1 with "Input/output error" within
#     seconds, not a hang;
#   - an output on a device that fails on write-back, with --sync: exit 1,
#     and the earlier output stays as it was.
set -euo pipefail
cli=$(realpath "$1")
skip() { echo "failing-devices: skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs the superuser"
for tool in losetup mkfs.ext4 filefrag mount umount; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done

work=$(mktemp -d)
loops=()
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null || true; done
  for l in "${loops[@]}"; do losetup -d "$l" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# new_disk NAME: a 64 MiB ext4 file system on a loop device, mounted at
# $work/NAME; sets $loop.
new_disk() {
  truncate -s 64M "$work/$1.img"
  loop=$(losetup -f --show "$work/$1.img" 2>/dev/null) || skip "no loop device available"
  loops+=("$loop")
  mkfs.ext4 -q -F -b 1024 "$loop" || skip "cannot make a file system on a loop device here"
  mkdir "$work/$1"
  mount "$loop" "$work/$1" || skip "cannot mount a loop device here"
  mounts+=("$work/$1")
}

# cut_device NAME LOOP BYTES: the device ends after BYTES from now on.
cut_device() {
  truncate -s "$3" "$work/$1.img"
  losetup -c "$2" || skip "cannot resize a loop device here"
}

echo "-- input with unreadable blocks"
new_disk in
head -c 12M /dev/urandom | base64 -w 100 > "$work/in/page.htm"
sync
# The last extent of the file, cut in its middle.
last=$(filefrag -v "$work/in/page.htm" | awk '$1 ~ /^[0-9]+:$/ {split($4, r, "\\."); start = r[1]; len = $6} END {print start + int(len / 2)}')
# Mounting afresh leaves none of the file's pages in memory, so its reads
# must go to the device.
umount "$work/in" && mount -o ro "$loop" "$work/in" || skip "cannot mount the loop device again"
cut_device in "$loop" $((last * 1024))
start=$(date +%s)
set +e
timeout 30 "$cli" "$work/in/page.htm" "$work/out.txt" 2> "$work/err.txt"
status=$?
set -e
elapsed=$(($(date +%s) - start))
[ "$status" -eq 1 ] || fail "unreadable input: exit status $status (124 means it hung)"
grep -q "page.htm: Input/output error" "$work/err.txt" || fail "unreadable input: message was: $(cat "$work/err.txt")"
[ ! -e "$work/out.txt" ] || fail "unreadable input: an output was left behind"
echo "exit $status after ${elapsed}s: $(cat "$work/err.txt")"

echo "-- output on a device that fails on write-back, with --sync"
new_disk out
echo earlier > "$work/out/page.txt"
sync
head -c 20M /dev/urandom | base64 > "$work/big.htm"
cut_device out "$loop" $((4 * 1024 * 1024))
set +e
"$cli" --sync "$work/big.htm" "$work/out/page.txt" 2> "$work/err.txt"
status=$?
set -e
[ "$status" -eq 1 ] || fail "failing output: exit status $status"
grep -q "page.txt: " "$work/err.txt" || fail "failing output: message was: $(cat "$work/err.txt")"
[ "$(cat "$work/out/page.txt")" = earlier ] || fail "failing output: the earlier output changed"
echo "exit $status: $(cat "$work/err.txt")"

[ "$failures" -eq 0 ] && echo "failing-devices: all passed"
exit $((failures > 0))
