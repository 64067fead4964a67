#!/usr/bin/env bash
# cp-ratio.sh FILE [DETAGGER_CLI...] - times detagger-cli with and without
# links against cp of the same file, side by side in one hyperfine run, and
# prints the ratios of the medians. Warm page cache; before every timed run
# the outputs are deleted and sync runs, so no run pays for another's
# write-back.
# CORES=0,1 runs every command (cp too) under taskset on those processors;
# detagger-cli then takes one thread per processor of the set by itself.
# KERNELS="avx2 bmi2 avx512" runs each of those kernels (DETAGGER_KERNEL)
# instead of the default one. More than one DETAGGER_CLI compares builds:
# each is named by its position (cli1, cli2, ...).
# Needs hyperfine and python3 (Debian packages), util-linux for taskset.
set -euo pipefail
in=$(realpath "$1")
shift
clis=()
for cli in "${@:-build/cli/detagger-cli}"; do
  clis+=("$(realpath "$cli")")
done
runs=${RUNS:-7}
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat "$in" > /dev/null
commands=(-n cp "${pin[*]} cp $in $tmp/cp.out")
names=(cp)
kernels=(${KERNELS:-default})
for i in "${!clis[@]}"; do
  build=""
  [ "${#clis[@]}" -gt 1 ] && build="cli$((i + 1)) "
  for kernel in "${kernels[@]}"; do
    env=""
    label=$build
    if [ "$kernel" != default ]; then
      env="env DETAGGER_KERNEL=$kernel "
      label="$build$kernel "
    fi
    commands+=(-n "${label}links" "$env${pin[*]} ${clis[$i]} $in $tmp/links.out")
    commands+=(-n "${label}no-links" "$env${pin[*]} ${clis[$i]} --no-links $in $tmp/nolinks.out")
    names+=("${label}links" "${label}no-links")
  done
done
hyperfine --style basic --runs "$runs" --warmup 1 \
  --prepare "rm -f $tmp/cp.out $tmp/links.out $tmp/nolinks.out; sync" \
  --export-json "$tmp/times.json" "${commands[@]}" >&2
python3 - "$tmp/times.json" "$(stat -c %s "$in")" "${CORES:-all}" "${names[@]}" <<'PY'
import json, sys
results = {r['command']: r['median'] for r in json.load(open(sys.argv[1]))['results']}
size = int(sys.argv[2])
cp = results['cp']
print(f"cores: {sys.argv[3]}")
for name in sys.argv[4:]:
    m = results[name]
    print(f"{name:22} median {m * 1000:7.1f} ms  {size / m / 1e6:7.0f} MB/s  x cp {m / cp:5.2f}")
PY
