#!/usr/bin/env bash
# cp-ratio.sh FILE [DETAGGER_CLI] - times detagger-cli with and without links
# against cp of the same file, side by side in one hyperfine run, and prints
# the ratios of the medians. Warm page cache; before every timed run the
# output is deleted and sync runs, so no run pays for another's write-back.
# CORES=0,1 runs every command (cp too) under taskset on those processors;
# detagger-cli then takes one thread per processor of the set by itself.
# Needs hyperfine and python3 (Debian packages), util-linux for taskset.
set -euo pipefail
in=$(realpath "$1")
cli=$(realpath "${2:-build/cli/detagger-cli}")
runs=${RUNS:-7}
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat "$in" > /dev/null
hyperfine --style basic --runs "$runs" --warmup 1 \
  --prepare "rm -f $tmp/cp.out $tmp/links.out $tmp/nolinks.out; sync" \
  --export-json "$tmp/times.json" \
  -n cp "${pin[*]} cp $in $tmp/cp.out" \
  -n links "${pin[*]} $cli $in $tmp/links.out" \
  -n no-links "${pin[*]} $cli --no-links $in $tmp/nolinks.out" >&2
python3 - "$tmp/times.json" "$(stat -c %s "$in")" "${CORES:-all}" <<'PY'
import json, sys
results = {r['command']: r['median'] for r in json.load(open(sys.argv[1]))['results']}
size = int(sys.argv[2])
cp = results['cp']
print(f"cores: {sys.argv[3]}")
for name in ('cp', 'links', 'no-links'):
    m = results[name]
    print(f"{name:9} median {m * 1000:7.1f} ms  {size / m / 1e6:7.0f} MB/s  x cp {m / cp:5.2f}")
PY
