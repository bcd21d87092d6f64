#!/usr/bin/env bash
# The multi-pass benchmark (not a test): per record count (1,000,000 unless counts are given) it
# times the engine program on a request of two passes over the bench file (the amount of each
# region, then the units and amount of each region's products, joined on the region) beside
# the same two SUM requests run apart, and prints the ratio of the joined request to their sum.
# Usage: bash bench/multipass.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# The build must have bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$work/"
export ZOLPATH=$work LC_ALL=C TEMP=$work

cat >"$work/PASSES.ZEX" <<'ZEX'
TABLE FILE BENCH
MULTI-PASS AMOUNT BY REGION
MORE PASS
SUM UNITS/I11 AMOUNT BY REGION BY PRODUCT
END
ZEX
cat >"$work/FIRST.ZEX" <<'ZEX'
TABLE FILE BENCH
SUM AMOUNT BY REGION
END
ZEX
cat >"$work/SECOND.ZEX" <<'ZEX'
TABLE FILE BENCH
SUM UNITS/I11 AMOUNT BY REGION BY PRODUCT
END
ZEX

. "$root/bench/timing.sh"

echo "$(nproc) cores; each time the shortest of $repeat runs"
for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  passes_s=$(cd "$work" && seconds_to "$work/passes.txt" "$build/bin/zavize" PASSES.ZEX)
  first_s=$(cd "$work" && seconds_to "$work/first.txt" "$build/bin/zavize" FIRST.ZEX)
  second_s=$(cd "$work" && seconds_to "$work/second.txt" "$build/bin/zavize" SECOND.ZEX)
  for report in passes first second; do
    if grep '(ZOL' "$work/$report.txt" | grep -vq 'ZOL10225'; then
      echo "bench: the engine's $report run gave a message:"; grep '(ZOL' "$work/$report.txt" | head; exit 1
    fi
  done
  apart_s=$(awk -v a="$first_s" -v b="$second_s" 'BEGIN { printf "%.3f", a + b }')
  echo "  two passes: $passes_s s"
  echo "  SUM AMOUNT BY REGION: $first_s s, SUM BY REGION BY PRODUCT: $second_s s, together $apart_s s"
  echo "  two passes x$(ratio "$passes_s" "$apart_s") the two requests apart (goal x1.3 or less)"
  sed -n '/PAGE/,$p' "$work/passes.txt" | head -12 | sed 's/^/  | /'
done
