#!/usr/bin/env bash
# The pick-list benchmark (not a test): on a generated file of 1,000,000 records (unless counts
# are given) and on the sample's SALES, it times the Expression Builder's Values for REGION (or
# CATEGORY) from the press to the values shown, beside the engine program running the same
# seven-line request from the command line and `cut | sort -u` over the whole data file, and
# prints the ratios. The request reads at most 5000 records, so its time does not grow with the
# file. Usage: bash bench/picklist.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$root/examples/SALES.MAS" "$root/examples/SALES.FTM" "$work/"
export LC_ALL=C TEMP=$work/temp ZOLVA_WINDIR=$work
mkdir -p "$TEMP"
. "$root/bench/timing.sh"

request() {  # data description, field
  cat >"$work/PICK.ZEX" <<ZEX
FILEDEF D_WHERE DISK $work/D_WHERE.FTM
TABLE FILE $1
SUM MAX.$2 BY $2 NOPRINT
ON TABLE SAVE AS D_WHERE
ON TABLE SET MSG OFF
IF RECORDLIMIT EQ 5000
END
ZEX
}

measure() {  # data description, field, data file, columns for cut, label
  request "$1" "$2"
  local engine_s cut_s best="" out values
  engine_s=$(cd "$work" && ZOLPATH=$work seconds "$build/bin/zavize" PICK.ZEX)
  cut_s=$(seconds sh -c "cut -c$4 '$3' | sort -u")
  for ((run = 0; run < repeat; ++run)); do
    out=$(cd "$work" && ZOLPATH=$work "$build/bin/picklist_bench" "$build/bin/zavize" "$1" "$2")
    if [ -z "$best" ] || awk -v a="${out% *}" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=${out% *}; fi
    values=${out#* }
  done
  echo "  $5: the values in the builder in $best s ($values values);" \
       "the engine program alone $engine_s s, ratio $(ratio "$best" "$engine_s");" \
       "cut | sort -u $cut_s s, ratio $(ratio "$best" "$cut_s")"
}

echo "each time the shortest of $repeat runs"
measure SALES CATEGORY "$work/SALES.FTM" 25-32 "SALES, 432 records, CATEGORY"
for n in "${counts[@]}"; do
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  measure BENCH REGION "$work/BENCH.FTM" 1-5 "$n records, REGION"
done
