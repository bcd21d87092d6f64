#!/usr/bin/env bash
# The report benchmark (not a test): makes a fixed-format file of 1,000,000 records (or the
# counts given), runs PRINT UNITS AMOUNT BY REGION BY CITY through the engine program to a report
# file, and writes the same number of lines from the same records with awk.
# Usage: bash bench/report.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000)
awk_tool=$(command -v gawk || command -v mawk || command -v awk) ||
  { echo "bench: no awk (apt-get install gawk)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$root/bench/BENCHRPT.ZEX" "$work/"
export ZOLPATH=$work LC_ALL=C

. "$root/bench/timing.sh"

for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  engine_s=$(cd "$work" && seconds_to "$work/report.txt" "$build/bin/zavize" BENCHRPT.ZEX)
  [ -s "$work/report.txt" ] || { echo "bench: the engine wrote no report"; exit 1; }
  if grep -q '(ZOL' "$work/report.txt"; then
    echo "bench: the engine's run gave a message:"; grep '(ZOL' "$work/report.txt" | head; exit 1
  fi
  lines=$(wc -l <"$work/report.txt")
  bytes=$(wc -c <"$work/report.txt")
  # The same record values, one line each, in the report's column widths.
  awk_s=$(seconds_to "$work/awk.txt" "$awk_tool" '{ printf " %-5s   %-12s  %7d  %13.2f\n", substr($0, 1, 5),
                    substr($0, 6, 12), substr($0, 26, 7), substr($0, 33, 13) }' "$work/BENCH.FTM")
  awk_lines=$(wc -l <"$work/awk.txt")
  echo "  engine report: $lines lines, $bytes bytes in $engine_s s" \
       "($(awk -v l="$lines" -v s="$engine_s" 'BEGIN { printf "%.0f", l / s }') lines/s, sort included)"
  echo "  $(basename "$awk_tool"): $awk_lines lines in $awk_s s" \
       "($(awk -v l="$awk_lines" -v s="$awk_s" 'BEGIN { printf "%.0f", l / s }') lines/s, no sort)"
  echo "  engine x$(ratio "$engine_s" "$awk_s") awk's time"
done
