#!/usr/bin/env bash
# The whole-process benchmark (not a test): per record count (1,000,000 and 10,000,000 unless
# counts are given) it times the engine program writing the report of PRINT UNITS AMOUNT BY REGION
# BY CITY (SET LINES = 66) to a file, the same request through the engine's parse, retrieval and
# sort without the print pass (sort_bench print), GNU sort of the data file on one thread and on
# all cores, and gawk writing one line per record; it prints the report pass's lines per second
# (report lines / (whole process - the run without the print pass)) and the ratios.
# Usage: bash bench/process.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# The data and report files (about 100 bytes a record) go to a new directory under TMPDIR.
# Needs gawk; the build must have bin/zavize, bin/sort_bench and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000 10000000)
for tool in gawk sort; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install $tool)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$root/bench/BENCHRPT.ZEX" "$work/"
export ZOLPATH=$work LC_ALL=C

. "$root/bench/timing.sh"

per_second() { awk -v n="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "-" }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }

echo "$(nproc) cores; each time the shortest of $repeat runs"
for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  engine_s=$(cd "$work" && seconds_to "$work/report.txt" "$build/bin/zavize" BENCHRPT.ZEX)
  if grep -q '(ZOL' "$work/report.txt"; then
    echo "bench: the engine's run gave a message:"; grep '(ZOL' "$work/report.txt" | head; exit 1
  fi
  lines=$(wc -l <"$work/report.txt")
  bytes=$(wc -c <"$work/report.txt")
  rm -f "$work/report.txt"
  # The same request without the print pass; its own line gives records/s and peak memory.
  if ! (cd "$work" && "$build/bin/sort_bench" print 2>"$work/engine.log") | grep '^engine' | sed 's/^/  /'; then
    echo "bench: the engine's sort run failed:"; cat "$work/engine.log"; exit 1
  fi
  sorted_s=$(cd "$work" && seconds "$build/bin/sort_bench" print 2>/dev/null)
  sort1_s=$(seconds sort -s -t '|' -k1.1,1.17 --parallel=1 -o "$work/sorted" "$work/BENCH.FTM")
  sortall_s=$(seconds sort -s -t '|' -k1.1,1.17 -o "$work/sorted" "$work/BENCH.FTM")
  rm -f "$work/sorted"
  # The same record values, one line each, in the report's column widths, without sorting.
  gawk_s=$(seconds gawk '{ printf " %-5s   %-12s  %7d  %13.2f\n", substr($0, 1, 5),
                 substr($0, 6, 12), substr($0, 26, 7), substr($0, 33, 13) }' "$work/BENCH.FTM")
  pass_s=$(minus "$engine_s" "$sorted_s")
  echo "  engine report: $lines lines, $bytes bytes; whole process $engine_s s," \
       "without the print pass $sorted_s s"
  echo "  report pass: $pass_s s, $(per_second "$lines" "$pass_s") lines/s" \
       "(gawk writing $n lines: $gawk_s s, $(per_second "$n" "$gawk_s") lines/s)"
  echo "  sort --parallel=1 $sort1_s s; sort on all cores $sortall_s s"
  echo "  whole process x$(ratio "$engine_s" "$sort1_s") sort --parallel=1 (goal x1.0 or less)," \
       "x$(ratio "$engine_s" "$sortall_s") sort on all cores; report pass x$(ratio "$pass_s" "$gawk_s") gawk"
done
