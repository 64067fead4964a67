#!/usr/bin/env bash
# skipped-tests.sh RESULTS.xml - names each test that ctest's JUnit results
# (ctest --output-junit) say was skipped, and why. ctest lists the tests it
# skipped but not why; each says why in its output: GoogleTest on the line
# after "Skipped", a script on its last line. A whole GoogleTest suite run
# as one test (as a cross build runs them) passes with the cases it skipped
# inside: each of those is named with its own reason, which needs the
# suite's whole output (ctest --test-output-size-passed). Says nothing
# where there are no results.
set -euo pipefail
[ -f "$1" ] || exit 0
awk '
  function text(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&amp;/, "\\&", s); return s
  }
  /<testcase / { name = $0; sub(/.* name="/, "", name); sub(/".*/, "", name); sub(/  #.*/, "", name); skipped = / status="notrun"/
                 out = 0; reason = ""; last = ""; next }
  /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
  out && /<\/system-out>/ { sub(/<\/system-out>.*/, ""); out = 0; if (NF) last = $0 }
  out && /^\[ RUN      \] / { inside = $0; sub(/^\[ RUN      \] /, "", inside) }
  out && after { reason = $0; after = 0 }
  out && /: Skipped$/ { after = 1 }
  out && !skipped && /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { print "skipped: " text(inside) ": " text(reason); reason = "" }
  out && NF { last = $0 }
  /<\/testcase>/ && skipped { print "skipped: " text(name) ": " text(reason != "" ? reason : last) }
' "$1"
