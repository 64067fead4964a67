#!/usr/bin/env bash
# cp-ratio.sh FILE [DETAGGER_CLI] - times detagger-cli with and without links
# against cp of the same file, side by side in one hyperfine run, and prints
# the ratios of the medians. Warm page cache; before every timed run the
# output is deleted and sync runs, so no run pays for another's write-back.
# Needs hyperfine and python3 (Debian packages).
set -euo pipefail
in=$(realpath "$1")
cli=$(realpath "${2:-build/cli/detagger-cli}")
runs=${RUNS:-7}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat "$in" > /dev/null
hyperfine --style basic --runs "$runs" --warmup 1 \
  --prepare "rm -f $tmp/cp.out $tmp/links.out $tmp/nolinks.out; sync" \
  --export-json "$tmp/times.json" \
  -n cp "cp $in $tmp/cp.out" \
  -n links "$cli $in $tmp/links.out" \
  -n no-links "$cli --no-links $in $tmp/nolinks.out" >&2
python3 - "$tmp/times.json" "$(stat -c %s "$in")" <<'PY'
import json, sys
results = {r['command']: r['median'] for r in json.load(open(sys.argv[1]))['results']}
size = int(sys.argv[2])
cp = results['cp']
for name in ('cp', 'links', 'no-links'):
    m = results[name]
    print(f"{name:9} median {m * 1000:7.1f} ms  {size / m / 1e6:7.0f} MB/s  x cp {m / cp:5.2f}")
PY
