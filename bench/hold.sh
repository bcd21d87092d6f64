#!/usr/bin/env bash
# The HOLD benchmark (not a test): per record count (1,000,000 unless counts are given) it times
# the engine program holding PRINT UNITS AMOUNT BY REGION BY CITY as HOLD FORMAT COMMA, the same
# request without the HOLD (its report to a file) for the part the sort takes, and gawk writing
# the same comma lines from the data file; it prints the lines per second of each.
# Usage: bash bench/hold.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# Needs gawk; the build must have bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000)
command -v gawk >/dev/null || { echo "bench: gawk is missing (apt-get install gawk)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$work/"
cat >"$work/HOLDCOMMA.ZEX" <<'ZEX'
TABLE FILE BENCH
PRINT UNITS AMOUNT
BY REGION BY CITY
ON TABLE HOLD AS BENCHC FORMAT COMMA
END
ZEX
cat >"$work/HOLDNONE.ZEX" <<'ZEX'
SET LINES = 66
TABLE FILE BENCH
PRINT UNITS AMOUNT
BY REGION BY CITY
END
ZEX
export ZOLPATH=$work LC_ALL=C
. "$root/bench/timing.sh"
per_second() { awk -v n="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "-" }'; }

echo "$(nproc) cores; each time the shortest of $repeat runs"
for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  cat "$work/BENCH.FTM" >/dev/null   # warm the page cache
  hold_s=$(cd "$work" && seconds "$build/bin/zavize" HOLDCOMMA.ZEX)
  if (cd "$work" && "$build/bin/zavize" HOLDCOMMA.ZEX) | grep -q '(ZOL'; then
    echo "bench: the engine's run gave a message"; exit 1
  fi
  lines=$(wc -l <"$work/BENCHC.PRN")
  report_s=$(cd "$work" && seconds "$build/bin/zavize" HOLDNONE.ZEX)
  # The peer sorts the records by region and city (stably, as the report does) and writes the
  # same comma lines; its file must be the HOLD file byte for byte.
  peer='sort -s -t "|" -k1.1,1.17 "$1" | gawk '"'"'{ printf "\"%s\",\"%s\",%d,%.2f\n", substr($0, 1, 5),
        substr($0, 6, 12), substr($0, 26, 7), substr($0, 33, 13) }'"'"''
  gawk_s=$(seconds_to "$work/peer.csv" bash -c "$peer" peer "$work/BENCH.FTM")
  if ! cmp -s "$work/BENCHC.PRN" "$work/peer.csv"; then
    echo "bench: the HOLD file differs from sort | gawk's lines"; cmp "$work/BENCHC.PRN" "$work/peer.csv" | head -2; exit 1
  fi
  hold_mib=$(cd "$work" && peak_mib "$build/bin/zavize" HOLDCOMMA.ZEX)
  report_mib=$(cd "$work" && peak_mib "$build/bin/zavize" HOLDNONE.ZEX)
  echo "  HOLD FORMAT COMMA: $lines lines in $hold_s s, $(per_second "$lines" "$hold_s") lines/s, peak $hold_mib MiB"
  echo "  the same report printed to a file: $report_s s, peak $report_mib MiB;" \
       "HOLD x$(ratio "$hold_s" "$report_s") PRINT"
  echo "  sort | gawk writing the same lines (the same bytes): $gawk_s s, $(per_second "$n" "$gawk_s") lines/s;" \
       "ratio $(ratio "$hold_s" "$gawk_s")"
  head -2 "$work/BENCHC.PRN" | sed 's/^/  first lines: /'
done
