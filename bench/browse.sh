#!/bin/bash
# The data browser's record routines against sqlite3 on the same records: the first screen, the
# last page, paging through every record, one saved update against cp, and the peak memory at
# each record count. Usage: bash bench/browse.sh [build directory] [record counts...]
# (default build, 100000 1000000). Needs sqlite3 and strace. BENCH_REPEAT (default 3) runs of
# each timed command; the shortest counts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)
repeat=${BENCH_REPEAT:-3}
for tool in sqlite3 strace; do
  command -v $tool >/dev/null || { echo "browse.sh: $tool is needed" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/browse-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds() {  # the shortest wall time of $repeat runs of the command
  local best=""
  for _ in $(seq "$repeat"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    best=$(echo "$t0 $t1 $best" | awk '{t=$2-$1; if ($3=="" || t<$3) print t; else print $3}')
  done
  echo "$best"
}
value() { awk -v k="$1" '$1==k {print $2}' "$2"; }

for n in "${counts[@]}"; do
  cp "$here/BENCH.MAS" "$work/BENCH.MAS"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cp "$work/BENCH.FTM" "$work/BENCH.KEEP"
  sqlite3 "$work/bench.db" "DROP TABLE IF EXISTS lines; CREATE TABLE lines(t TEXT);" ".import $work/BENCH.FTM lines"
  best=""
  for _ in $(seq "$repeat"); do
    cp "$work/BENCH.KEEP" "$work/BENCH.FTM"
    "$build/bin/browse_bench" "$work" > "$work/run.txt"
    [ -z "$best" ] && cp "$work/run.txt" "$work/best.txt"
    best=1
    for k in first_screen last_page page_all update; do
      awk -v k=$k -v v="$(value $k "$work/run.txt")" '$1==k && v<$2 {$2=v} {print}' "$work/best.txt" > "$work/b2" && mv "$work/b2" "$work/best.txt"
    done
  done
  cp "$work/BENCH.KEEP" "$work/BENCH.FTM"
  sq_first=$(seconds sqlite3 "$work/bench.db" "SELECT * FROM lines LIMIT 60")
  sq_last=$(seconds sqlite3 "$work/bench.db" "SELECT * FROM lines LIMIT 60 OFFSET $((n - 60))")
  sq_all=$(seconds sqlite3 "$work/bench.db" "SELECT * FROM lines")
  cp_s=$(seconds cp "$work/BENCH.KEEP" "$work/BENCH.COPY")
  # The save syncs its copy before the rename: cp with the same sync beside it.
  cp_sync_s=$(seconds sh -c 'cp "$1" "$2" && sync "$2"' - "$work/BENCH.KEEP" "$work/BENCH.COPY")
  # The bytes read before the first screen shows.
  strace -f -e trace=read,pread64 -o "$work/strace.txt" "$build/bin/browse_bench" "$work" first >/dev/null
  read_bytes=$(grep -E 'BENCH|pread64\(' "$work/strace.txt" | awk -F'= ' '/pread64/ {s+=$NF} END {print s+0}')
  size=$(stat -c %s "$work/BENCH.FTM")
  echo "records $n (file $size bytes)"
  echo "  first screen $(value first_screen "$work/best.txt") s (sqlite3 LIMIT 60 $sq_first s), data bytes read before it $read_bytes"
  echo "  last page    $(value last_page "$work/best.txt") s (sqlite3 OFFSET $((n - 60)) $sq_last s)"
  echo "  every record $(value page_all "$work/best.txt") s (sqlite3 SELECT * $sq_all s)"
  echo "  one update   $(value update "$work/best.txt") s (cp $cp_s s, cp and sync $cp_sync_s s)"
  echo "  peak memory  $(value peak_kib "$work/best.txt") KiB"
  rm -f "$work/bench.db" "$work/BENCH.COPY"
done
