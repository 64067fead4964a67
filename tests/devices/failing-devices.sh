#!/usr/bin/env bash
# failing-devices.sh DETAGGER_CLI - detagger-cli against a device that fails
# under it, on a file system of its own (needs the superuser and loop
# devices; exits 77, "skipped", without them):
#   - an input whose blocks lie past the end of its device, as on a disk
#     that lost part of its surface: exit 1 with "Input/output error" within
#     seconds, not a hang;
#   - an output on a device that fails on write-back, with --sync: exit 1,
#     and the earlier output stays as it was;
#   - a text that fits a nearly full disk, on ext4 and on tmpfs: exit 0, the
#     text whole, its blocks no more than its size, and the rest of the
#     free space still free afterwards; then one that does not fit: exit 1,
#     nothing left behind, and the free space as it was before that run.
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

# full_disk KIND DIR: fills DIR's file system up to 46 MiB free, converts
# an 18 MiB text into it and checks what is left, then a 36 MiB one that
# cannot fit.
full_disk() {
  local dir=$2
  head -c 18M /dev/zero | tr '\0' x > "$work/text.htm"
  fallocate -l 16M "$dir/filler" 2>/dev/null || head -c 16M /dev/zero > "$dir/filler"
  sync
  local before
  before=$(df -k --output=avail "$dir" | tail -1)
  set +e
  "$cli" "$work/text.htm" "$dir/page.txt" 2> "$work/err.txt"
  status=$?
  set -e
  sync
  local after size blocks
  after=$(df -k --output=avail "$dir" | tail -1)
  [ "$status" -eq 0 ] || fail "$1 nearly full: exit status $status: $(cat "$work/err.txt")"
  size=$(stat -c %s "$dir/page.txt")
  blocks=$(($(stat -c %b "$dir/page.txt") * $(stat -c %B "$dir/page.txt")))
  [ "$size" -eq $((18 * 1024 * 1024 + 209)) ] || fail "$1 nearly full: the text has $size bytes"
  # Metadata and a rounded-up last block; nothing like a reservation step.
  [ "$blocks" -le $((size + 1024 * 1024)) ] || fail "$1 nearly full: $size bytes hold $blocks bytes of blocks"
  [ $((before - after)) -le $((size / 1024 + 1024)) ] ||
    fail "$1 nearly full: free space went from ${before}K to ${after}K for a text of $size bytes"
  echo "$1: $size bytes in $blocks bytes of blocks; free ${before}K before, ${after}K after"
  # A text that no longer fits: the run fails and gives back all it took.
  head -c 36M /dev/zero | tr '\0' x > "$work/text.htm"
  local listed
  listed=$(ls -A "$dir")
  set +e
  "$cli" "$work/text.htm" "$dir/second.txt" 2> "$work/err.txt"
  status=$?
  set -e
  sync
  local failed
  failed=$(df -k --output=avail "$dir" | tail -1)
  [ "$status" -eq 1 ] || fail "$1 full: exit status $status for a text that does not fit"
  grep -q "second.txt: No space left on device" "$work/err.txt" || fail "$1 full: message was: $(cat "$work/err.txt")"
  [ "$(ls -A "$dir")" = "$listed" ] || fail "$1 full: the failed run left $(ls -A "$dir" | tr '\n' ' ')"
  [ $((after - failed)) -le 1024 ] || fail "$1 full: free space went from ${after}K to ${failed}K after a failed run"
  echo "$1 full: exit $status, free ${after}K before, ${failed}K after"
}

echo "-- a text on a nearly full ext4 disk"
new_disk full
full_disk ext4 "$work/full"
echo "-- a text on a nearly full tmpfs"
mkdir "$work/shm"
mount -t tmpfs -o size=62M detagger-test "$work/shm" || skip "cannot mount a tmpfs here"
mounts+=("$work/shm")
full_disk tmpfs "$work/shm"

[ "$failures" -eq 0 ] && echo "failing-devices: all passed"
exit $((failures > 0))
