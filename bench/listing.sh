#!/usr/bin/env bash
# The listing runs (not a test): the Application Manager benchmark and the Application Viewer
# benchmark at each count (default 500, 1,000, 2,000, 4,000, 8,000 and 16,000 files), one line
# a count, and the growth of each time from one count to the next (x2 files: x2.0 is linear).
# Usage: bash bench/listing.sh [build directory] [counts...]
# BENCH_ROUNDS (default 3) rounds a count; each time is the best round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 1000 2000 4000 8000 16000)
rounds=${BENCH_ROUNDS:-3}
export QT_QPA_PLATFORM=offscreen

# growth <previous> <current>: the ratio of two times, or "-" for the first count.
growth() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "") print "-"; else printf "x%.1f", b / a }'; }

echo "| applications | start-up listing | growth | tabular + iconic | date sort | ls -l |"
echo "|---|---|---|---|---|---|"
previous=""
for n in "${counts[@]}"; do
  out=$("$build/bin/manager_bench" "$rounds" "$n" 2>/dev/null)
  listing=$(awk '/^start-up listing/ { print $3 }' <<<"$out")
  tabular=$(awk '/^tabular \+ iconic/ { print $4 }' <<<"$out")
  sort=$(awk '/^date sort/ { print $3 }' <<<"$out")
  ls=$(awk '/^ls -l/ { print $6 }' <<<"$out")
  echo "| $n | $listing s | $(growth "$previous" "$listing") | $tabular s | $sort s | $ls s |"
  previous=$listing
done

echo
echo "| procedures | open | growth | tabular | date sort | in all | ls -l |"
echo "|---|---|---|---|---|---|---|"
previous=""
for n in "${counts[@]}"; do
  status=0
  out=$("$build/bin/viewer_bench" "$rounds" "$n" 2>/dev/null) || status=$?
  # viewer_bench ends with 2 when its steps take a second or more: the times still count.
  [ "$status" -eq 0 ] || [ "$status" -eq 2 ] || { echo "listing: viewer_bench failed ($status)"; exit 1; }
  read -r open tabular sort total < <(sed -n 's/^open \([0-9.]*\) ms, tabular \([0-9.]*\) ms, date sort \([0-9.]*\) ms: \([0-9.]*\) ms in all$/\1 \2 \3 \4/p' <<<"$out")
  ls=$(sed -n 's/^ls -l of the folder: \([0-9.]*\) ms.*/\1/p' <<<"$out")
  echo "| $n | $open ms | $(growth "$previous" "$open") | $tabular ms | $sort ms | $total ms | $ls ms |"
  previous=$open
done
