#!/usr/bin/env bash
# The styled PostScript benchmark (not a test): per record count (100,000 unless counts are
# given) it times the engine program printing PRINT UNITS AMOUNT BY REGION BY CITY offline
# under a style sheet (a PostScript file, OFFLINE.FTM), the same report plain to a text file,
# and enscript turning that plain text into PostScript; it prints the lines per second and the
# peak memory of each, and checks that the document is whole (its trailer counts its pages).
# Usage: bash bench/styled.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# Needs enscript and the build's bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000)
command -v enscript >/dev/null || { echo "bench: enscript is missing (apt-get install enscript)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$work/"
cat >"$work/BENCH.STY" <<'STY'
SQUEEZE=ON, $
TYPE=REPORT, FONT=HELVETICA, SIZE=9, $
TYPE=TITLE, STYLE=BOLD, HGRID=ON, $
TYPE=DATA, COLUMN=UNITS, WHEN=UNITS GT 500, COLOR=RED, $
TYPE=GRANDTOTAL, BACKCOLOR=LIGHT GREY, STYLE=BOLD, $
STY
cat >"$work/STYLEDPS.ZEX" <<'ZEX'
SET PRINT = OFFLINE
SET STYLESHEET = BENCH
TABLE FILE BENCH
PRINT UNITS AMOUNT
BY REGION BY CITY
END
ZEX
cat >"$work/PLAIN.ZEX" <<'ZEX'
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
  styled_s=$(cd "$work" && seconds "$build/bin/zavize" STYLEDPS.ZEX)
  if (cd "$work" && "$build/bin/zavize" STYLEDPS.ZEX) | grep -q '(ZOL'; then
    echo "bench: the engine's run gave a message"; exit 1
  fi
  pages=$(grep -c '^%%Page:' "$work/OFFLINE.FTM")
  trailer=$(grep '^%%Pages: [0-9]' "$work/OFFLINE.FTM" | awk '{ print $2 }')
  if [ "$trailer" != "$pages" ] || [ "$(tail -1 "$work/OFFLINE.FTM")" != "%%EOF" ]; then
    echo "bench: the styled document is not whole ($pages pages, the trailer says ${trailer:-none})"; exit 1
  fi
  styled_mib=$(cd "$work" && peak_mib "$build/bin/zavize" STYLEDPS.ZEX)
  plain_s=$(cd "$work" && seconds_to "$work/plain.txt" "$build/bin/zavize" PLAIN.ZEX)
  lines=$(wc -l <"$work/plain.txt")
  plain_mib=$(cd "$work" && peak_mib "$build/bin/zavize" PLAIN.ZEX)
  # Every row is in both reports: the plain report has a line for each.
  if [ "$lines" -lt "$n" ]; then echo "bench: the plain report has $lines lines for $n rows"; exit 1; fi
  enscript_s=$(seconds enscript -q -B -o "$work/plain.ps" "$work/plain.txt")
  echo "  styled PostScript: $n rows, $pages pages in $styled_s s, $(per_second "$n" "$styled_s") lines/s, peak $styled_mib MiB"
  echo "  the plain report to a file: $lines lines in $plain_s s, peak $plain_mib MiB"
  echo "  enscript on the plain report: $enscript_s s, $(per_second "$lines" "$enscript_s") lines/s;" \
       "styled against plain + enscript: ratio $(ratio "$styled_s" "$(awk -v a="$plain_s" -v b="$enscript_s" 'BEGIN {print a + b}')")"
done
