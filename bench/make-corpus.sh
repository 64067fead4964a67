#!/usr/bin/env bash
# make-corpus.sh [OUTDIR] - builds the benchmark corpus: the HTML pages of
# Debian's python3.11-doc package (real documentation nobody here wrote),
# concatenated whole in sorted path order and repeated up to SIZE_MIB MiB
# (default 256). Writes OUTDIR/corpus-<SIZE>M.html (default OUTDIR: ./corpus).
set -euo pipefail
out=${1:-./corpus}
size_mib=${SIZE_MIB:-256}
root=${DOC_ROOT:-/usr/share/doc/python3.11/html}
if [ ! -d "$root" ]; then
  echo "make-corpus.sh: $root is missing; install it with: apt-get install python3.11-doc" >&2
  exit 1
fi
mkdir -p "$out"
export LC_ALL=C
list=$(mktemp)
trap 'rm -f "$list"' EXIT
(cd "$root" && find . -type f -name '*.html' | sort) > "$list"
target="$out/corpus-${size_mib}M.html"
limit=$((size_mib * 1024 * 1024))
: > "$target.tmp"
total=0
# Whole files only, so the corpus ends with a complete document.
while :; do
  while IFS= read -r f; do
    s=$(stat -c %s "$root/$f")
    [ $((total + s)) -le "$limit" ] || break 2
    cat "$root/$f" >> "$target.tmp"
    total=$((total + s))
  done < "$list"
done
mv "$target.tmp" "$target"
echo "$target: $total bytes from $(wc -l < "$list") pages"
