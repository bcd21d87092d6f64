#!/usr/bin/env bash
# The GRAPH benchmark (not a test): per record count (1,000,000 and 10,000,000 unless counts are
# given) it times the engine program on `GRAPH ... SUM UNITS ACROSS REGION` over the bench file
# beside the same TABLE request and beside gawk summing the units per region, checks that the
# graph's points equal gawk's sums, and prints the ratios (goal: the graph within x1.2 of the
# TABLE request). With bin/graph_bench built it also times drawing 128 X values by 40 series.
# Usage: bash bench/graph.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# Needs gawk; the build must have bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000 10000000)
command -v gawk >/dev/null || { echo "bench: gawk is missing (apt-get install gawk)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$work/"
export ZOLPATH=$work LC_ALL=C TEMP=$work

cat >"$work/GRAPH.ZEX" <<'ZEX'
GRAPH FILE BENCH
SUM UNITS/I11
ACROSS REGION
END
ZEX
cat >"$work/TABLE.ZEX" <<'ZEX'
TABLE FILE BENCH
SUM UNITS/I11
ACROSS REGION
END
ZEX

. "$root/bench/timing.sh"

echo "$(nproc) cores; each time the shortest of $repeat runs"
for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  graph_s=$(cd "$work" && seconds_to "$work/graph.txt" "$build/bin/zavize" GRAPH.ZEX)
  table_s=$(cd "$work" && seconds_to "$work/table.txt" "$build/bin/zavize" TABLE.ZEX)
  gawk_s=$(seconds_to "$work/gawk.txt" gawk '{ u[substr($0, 1, 5)] += substr($0, 26, 7) }
    END { for (r in u) { k = r; sub(/ +$/, "", k); print k, u[r] } }' "$work/BENCH.FTM")
  for report in graph table; do
    if grep '(ZOL' "$work/$report.txt" | grep -vq 'ZOL10225'; then
      echo "bench: the engine's $report run gave a message:"; grep '(ZOL' "$work/$report.txt" | head; exit 1
    fi
  done
  # The graph's points are the lines after the title line "REGION  UNITS": a region and its sum.
  points=$(cd "$work" && "$build/bin/zavize" GRAPH.ZEX | awk '/^ REGION /{on = 1; next} on && NF {print $1, $2}' | sort)
  sums=$(sort "$work/gawk.txt")
  if [ "$points" != "$sums" ]; then
    echo "bench: the graph's points differ from gawk's sums:"; echo "$points"; echo "--"; echo "$sums"; exit 1
  fi
  echo "  GRAPH SUM UNITS ACROSS REGION: $graph_s s"
  echo "  TABLE of the same request: $table_s s; gawk sums per region: $gawk_s s"
  echo "  GRAPH x$(ratio "$graph_s" "$table_s") the TABLE request (goal x1.2 or less), x$(ratio "$graph_s" "$gawk_s") gawk"
done
if [ -x "$build/bin/graph_bench" ]; then
  echo "== drawing"
  QT_QPA_PLATFORM=offscreen "$build/bin/graph_bench"
fi
