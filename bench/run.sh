#!/usr/bin/env bash
# The sort benchmark (not a test): makes fixed-format files of 1,000,000 and 10,000,000 records,
# runs SUM UNITS AMOUNT BY REGION BY PRODUCT and PRINT of every record BY REGION BY CITY through
# the engine's parser, set-up and sort, and times the same work done by a plain C++ pass, gawk,
# sqlite3 and sort. Usage: bash bench/run.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# BENCH_BEFORE names a second build directory (an earlier version's sort_bench) whose engine SUM
# and PRINT are timed in the same run, for before-and-after figures beside the same anchors.
# Needs gawk and sqlite3 (apt-get install gawk sqlite3); the build must have bin/sort_bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
before=""
[ -z "${BENCH_BEFORE:-}" ] || before=$(cd "$BENCH_BEFORE" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000 10000000)
for tool in gawk sqlite3 sort; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install $tool)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$work/"
export ZOLPATH=$work LC_ALL=C

# Runs of each timed command; the shortest wall time counts (the machine may be shared).
. "$root/bench/timing.sh"

for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  read_s=$(seconds cat "$work/BENCH.FTM")
  # The engine's own lines (records/s, peak memory); its messages go to a log shown on failure.
  for kind in sum print; do
    if ! (cd "$work" && "$build/bin/sort_bench" "$kind" 2>"$work/engine.log") | grep '^engine' | sed 's/^/  /'; then
      echo "bench: the engine's $kind run failed:"; cat "$work/engine.log"; exit 1
    fi
  done
  "$build/bin/sort_bench" plain "$work/BENCH.FTM" | sed 's/^/  /'
  plain_s=$(seconds "$build/bin/sort_bench" plain "$work/BENCH.FTM")
  sum_s=$(cd "$work" && seconds "$build/bin/sort_bench" sum 2>/dev/null)
  print_s=$(cd "$work" && seconds "$build/bin/sort_bench" print 2>/dev/null)
  if [ -n "$before" ]; then
    before_sum_s=$(cd "$work" && seconds "$before/bin/sort_bench" sum 2>/dev/null)
    before_print_s=$(cd "$work" && seconds "$before/bin/sort_bench" print 2>/dev/null)
  fi
  gawk_s=$(seconds gawk '{ k = substr($0, 1, 5) substr($0, 18, 6); u[k] += substr($0, 26, 7);
                           a[k] += substr($0, 33, 13) }
                         END { for (k in u) printf "%s %d %.2f\n", k, u[k], a[k] }' "$work/BENCH.FTM")
  rm -f "$work/bench.db"
  # The import fills the database once; it is timed on its one run.
  import_s=$(repeat=1 seconds sqlite3 "$work/bench.db" "CREATE TABLE lines(t TEXT);" \
      ".separator | \\n" ".import $work/BENCH.FTM lines")
  group_s=$(seconds sqlite3 "$work/bench.db" "SELECT substr(t,1,5), substr(t,18,6),
      sum(substr(t,26,7) + 0), sum(substr(t,33,13) + 0) FROM lines GROUP BY 1, 2;")
  sort_s=$(seconds sort -s -t '|' -k1.1,1.17 -o "$work/sorted" "$work/BENCH.FTM")
  rm -f "$work/bench.db" "$work/sorted"
  echo "  wall seconds (whole process): read $read_s; plain C++ $plain_s; gawk $gawk_s;" \
       "sqlite3 import $import_s + GROUP BY $group_s; sort $sort_s"
  echo "  engine SUM   $sum_s s: x$(ratio "$sum_s" "$plain_s") the plain pass's time" \
       "(goal x1), x$(ratio "$gawk_s" "$sum_s") faster than gawk," \
       "x$(ratio "$group_s" "$sum_s") faster than the sqlite3 GROUP BY alone"
  echo "  engine PRINT $print_s s: x$(ratio "$print_s" "$sort_s") sort's time (goal x1 or less)"
  if [ -n "$before" ]; then
    echo "  before: engine SUM $before_sum_s s (x$(ratio "$before_sum_s" "$plain_s") the plain pass's time)," \
         "engine PRINT $before_print_s s (x$(ratio "$before_print_s" "$sort_s") sort's time)"
  fi
done
