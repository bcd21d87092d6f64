#!/usr/bin/env bash
# The scale runs (not a test): for each record count (default 1,000,000, 10,000,000, 30,000,000
# and 100,000,000) makes the benchmark's fixed-format file, runs PRINT UNITS AMOUNT BY REGION
# BY CITY through the engine program to a report file, and prints the wall time, the peak
# memory, the work file's largest size and the report's line count beside the count expected;
# beside it, in the same run, GNU sort on one thread ordering the same file by the same keys.
# Usage: bash bench/scale.sh [build directory] [record counts...]
# The files go to a directory of its own under TMPDIR (default /tmp), removed at the end; a count
# whose files (about 200 bytes a record) do not fit the free space there is left out.
# Needs /usr/bin/time (apt-get install time).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000 10000000 30000000 100000000)
[ -x /usr/bin/time ] || { echo "scale: /usr/bin/time is missing (apt-get install time)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$root/bench/BENCHRPT.ZEX" "$work/"
export ZOLPATH=$work LC_ALL=C

# The largest size the engine's work file reaches while the process pid runs. The file has no
# name once open, so it is found among the process's descriptors.
watch_work_file() {
  local pid=$1 largest=0 size fd
  while kill -0 "$pid" 2>/dev/null; do
    for fd in /proc/"$pid"/fd/*; do
      case $(readlink "$fd" 2>/dev/null) in
        *zolwork*) size=$(stat -L -c %s "$fd" 2>/dev/null || echo 0)
                   [ "$size" -gt "$largest" ] && largest=$size ;;
      esac
    done
    sleep 0.5
  done
  echo "$largest"
}

for n in "${counts[@]}"; do
  free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
  if [ $((n * 200 / 1024)) -gt "$free_kb" ]; then
    echo "== $n records: left out, $((free_kb / 1024)) MiB free in $work"
    continue
  fi
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  (cd "$work" && exec /usr/bin/time -f "%e %M" -o "$work/time.txt" "$build/bin/zavize" BENCHRPT.ZEX \
      >"$work/report.txt") &
  engine=$!
  zavize_pid=""
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    zavize_pid=$(pgrep -P "$engine" -x zavize || true)
    [ -n "$zavize_pid" ] && break
    sleep 0.1
  done
  largest=0
  [ -n "$zavize_pid" ] && largest=$(watch_work_file "$zavize_pid")
  status=0
  wait "$engine" || status=$?
  read -r seconds kib <"$work/time.txt" || true
  if [ "$status" -ne 0 ] || grep -q '(ZOL' "$work/report.txt"; then
    echo "scale: the engine's run failed (exit $status):"; grep '(ZOL' "$work/report.txt" | head; exit 1
  fi
  # The report: a blank line, the FILEDEF notice, a MERGE line per sorted string, the counts
  # line, two blank lines; then pages of 66 lines (the page line, two blank lines, the column
  # titles and their underline, 61 report lines, a blank line) of which the last holds the rest
  # of the lines and ends with two blank lines. One report line per record.
  lines=$(wc -l <"$work/report.txt")
  merges=$(grep -c '^ MERGE:' "$work/report.txt" || true)
  pages=$(((n + 60) / 61))
  expected=$((n + 6 * pages + merges + 6))
  rows=$(grep -cE '[0-9]\.[0-9][0-9]$' "$work/report.txt" || true)
  mib=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')
  echo "  engine: $seconds s, peak memory $mib MiB, work file at most $((largest / 1048576)) MiB" \
       "($(awk -v n="$n" -v s="$seconds" 'BEGIN { printf "%.0f", n / s }') records/s)"
  echo "  report: $lines lines, expected $expected ($n records + $pages pages x 6 + $merges MERGE lines + 6);" \
       "$rows report lines"
  [ "$lines" -eq "$expected" ] && [ "$rows" -eq "$n" ] || { echo "scale: the line count is wrong"; exit 1; }
  rm -f "$work/report.txt"
  # The anchor: a stable sort of the same file by region and city, one thread, its own temporary
  # files in the same directory.
  /usr/bin/time -f "%e %M" -o "$work/time.txt" sort -s --parallel=1 -T "$work" -k1.1,1.17 \
      -o "$work/sorted.txt" "$work/BENCH.FTM"
  read -r sort_seconds sort_kib <"$work/time.txt"
  echo "  sort --parallel=1: $sort_seconds s, peak memory $(awk -v k="$sort_kib" 'BEGIN { printf "%.1f", k / 1024 }') MiB;" \
       "engine x$(awk -v a="$seconds" -v b="$sort_seconds" 'BEGIN { printf "%.2f", a / b }') sort's time"
  rm -f "$work/BENCH.FTM" "$work/sorted.txt"
done
