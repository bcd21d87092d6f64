#!/usr/bin/env bash
# The sum-width benchmark (not a test): per record count (1,000,000 unless counts are given) it
# times SUM UNITS AMOUNT BY REGION BY PRODUCT over the bench file with UNITS an I9 field (the
# peer) and the same field as I11 and as P15 (held as packed), in five pairs run one after the
# other, and prints each width's ratio to I9 as min/median/max with the peak memory of each.
# The three reports must give the same sums.
# Usage: bash bench/widths.sh [build directory] [record counts...]
# The build must have bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZOLPATH=$work LC_ALL=C TEMP=$work
widths=(I9 I11 P15)
for w in "${widths[@]}"; do
  sed "s/FILENAME=BENCH,/FILENAME=W$w,/; s/USAGE=I7, /USAGE=$w,/" "$root/bench/BENCH.MAS" >"$work/W$w.MAS"
  printf 'TABLE FILE W%s\nSUM UNITS AMOUNT BY REGION BY PRODUCT\nEND\n' "$w" >"$work/W$w.ZEX"
done
. "$root/bench/timing.sh"
repeat=1
# The words of a report's rows (headings and the file name left out), for comparing sums.
rows() { sed -n '/^ ---/,$p' "$1" | awk 'NF > 1 && $1 !~ /^-/ { print $(NF - 1), $NF }'; }

echo "$(nproc) cores; five pairs, each time one run"
for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  for w in "${widths[@]}"; do ln -sf BENCH.FTM "$work/W$w.FTM"; done
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  for w in "${widths[@]}"; do
    (cd "$work" && "$build/bin/zavize" "W$w.ZEX" >"$work/$w.txt")
    if grep -q '(ZOL' "$work/$w.txt"; then
      echo "bench: the $w run gave a message:"; grep '(ZOL' "$work/$w.txt" | head; exit 1
    fi
    if [ "$w" != I9 ] && ! cmp -s <(rows "$work/I9.txt") <(rows "$work/$w.txt"); then
      echo "bench: the $w sums differ from I9's"; diff <(rows "$work/I9.txt") <(rows "$work/$w.txt") | head; exit 1
    fi
  done
  echo "  the sums of I11 and P15 are I9's ($(rows "$work/I9.txt" | wc -l) groups)"
  for w in I11 P15; do
    ratios=()
    for pair in 1 2 3 4 5; do
      peer=$(cd "$work" && seconds "$build/bin/zavize" WI9.ZEX)
      mine=$(cd "$work" && seconds "$build/bin/zavize" "W$w.ZEX")
      ratios+=("$(ratio "$mine" "$peer")")
    done
    echo "  SUM with $w: x$(spread "${ratios[@]}") I9 (min/median/max of 5 pairs; goal x1.1 or less)," \
         "peak $(cd "$work" && peak_mib "$build/bin/zavize" "W$w.ZEX") MiB," \
         "I9 $(cd "$work" && peak_mib "$build/bin/zavize" WI9.ZEX) MiB"
  done
done
