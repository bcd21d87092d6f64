#!/usr/bin/env bash
# The FOR report benchmark (not a test): per record count (1,000,000 unless counts are given) it
# times the engine program on a FOR report over the bench file's products (tag rows, a range, a
# mask and a RECAP row) beside SUM UNITS AMOUNT BY PRODUCT over the same file and gawk summing
# the same groups, and prints records per second and the ratios. Both sum as I11 and D18.2, wide
# enough for the RECAP total of 30,000,000 records.
# Usage: bash bench/for.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# Needs gawk; the build must have bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000)
command -v gawk >/dev/null || { echo "bench: gawk is missing (apt-get install gawk)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$work/"
export ZOLPATH=$work LC_ALL=C TEMP=$work

cat >"$work/FORRPT.ZEX" <<'ZEX'
TABLE FILE BENCH
SUM UNITS/I11 AMOUNT/D18.2
FOR PRODUCT
PAPER1 OR PAPER2 AS 'Paper' LABEL PAPER OVER
PENS01 LABEL PENS OVER
FOLDER TO INK999 AS 'F to I' LABEL MIDDLE OVER
STA$$$ AS 'Staples' LABEL STAPLES OVER
RECAP ALL = PAPER + PENS + MIDDLE + STAPLES;
END
ZEX
cat >"$work/BYRPT.ZEX" <<'ZEX'
TABLE FILE BENCH
SUM UNITS/I11 AMOUNT/D18.2
BY PRODUCT
END
ZEX

. "$root/bench/timing.sh"

per_second() { awk -v n="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "-" }'; }

echo "$(nproc) cores; each time the shortest of $repeat runs"
for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  for_s=$(cd "$work" && seconds_to "$work/for.txt" "$build/bin/zavize" FORRPT.ZEX)
  by_s=$(cd "$work" && seconds_to "$work/by.txt" "$build/bin/zavize" BYRPT.ZEX)
  for report in for by; do
    if grep -q '(ZOL' "$work/$report.txt"; then
      echo "bench: the engine's $report run gave a message:"; grep '(ZOL' "$work/$report.txt" | head; exit 1
    fi
  done
  gawk_s=$(seconds gawk '{ p = substr($0, 18, 6); u[p] += substr($0, 26, 7); a[p] += substr($0, 33, 13) }
                 END { for (p in u) printf "%-6s %9d %15.2f\n", p, u[p], a[p] }' "$work/BENCH.FTM")
  # The FOR rows are sums of the BY rows: Paper is PAPER1 and PAPER2, F to I is FOLDER and
  # INK001, ALL the four rows (units exactly, amounts to the cent of each row added).
  if ! sed -n '/^ ---/,$p' "$work/for.txt" | awk -v by="$work/by.txt" '
      BEGIN { while ((getline line < by) > 0) { split(line, w, " "); if (w[1] ~ /^[A-Z]+[0-9]*$/ && w[3] ~ /\./) { u[w[1]] = w[2]; a[w[1]] = w[3] } }
              want["Paper"] = "PAPER1 PAPER2"; want["PENS01"] = "PENS01"; want["F"] = "FOLDER INK001"; want["Staples"] = "STAPLE"
              want["ALL"] = "PAPER1 PAPER2 PENS01 FOLDER INK001 STAPLE" }
      $1 in want { n = split(want[$1], ps, " "); su = 0; sa = 0; for (i = 1; i <= n; ++i) { su += u[ps[i]]; sa += a[ps[i]] }
                   if (su != $(NF - 1) || (sa - $NF) > 0.01 * n || ($NF - sa) > 0.01 * n) { print "row " $1 ": " $(NF - 1) " " $NF " against " su " " sa; bad = 1 }
                   ++rows }
      END { exit bad || rows != 5 }'; then
    echo "bench: the FOR report does not agree with SUM BY PRODUCT"; exit 1
  fi
  echo "  FOR report: $for_s s, $(per_second "$n" "$for_s") records/s," \
       "peak $(cd "$work" && peak_mib "$build/bin/zavize" FORRPT.ZEX) MiB (its rows agree with SUM BY PRODUCT)"
  echo "  SUM BY PRODUCT: $by_s s, $(per_second "$n" "$by_s") records/s," \
       "peak $(cd "$work" && peak_mib "$build/bin/zavize" BYRPT.ZEX) MiB"
  echo "  gawk: $gawk_s s, $(per_second "$n" "$gawk_s") records/s"
  echo "  FOR x$(ratio "$for_s" "$by_s") SUM BY (goal x1.5 or less), x$(ratio "$for_s" "$gawk_s") gawk"
  sed -n '/PAGE/,$p' "$work/for.txt" | head -20 | sed 's/^/  | /'
done
