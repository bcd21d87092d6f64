#!/usr/bin/env bash
# The JOIN benchmark (not a test): per record count (1,000,000 unless counts are given) it times
# the engine program on `SUM UNITS BY SUPPLIER` over the bench file joined by PRODUCT to a file
# of 10,000 products, beside sqlite3 running the same join on indexed tables loaded beforehand,
# checks that the sums agree, and prints the ratio (goal: within x2) and the engine's peak memory.
# Usage: bash bench/join.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# Needs sqlite3 and gawk; the build must have bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000)
for tool in sqlite3 gawk; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$work/"
export ZOLPATH=$work LC_ALL=C TEMP=$work
cat >"$work/PRODUCTS.MAS" <<'MAS'
FILENAME=PRODUCTS, SUFFIX=FIX, $
SEGNAME=PRODUCTS, SEGTYPE=S0, $
FIELDNAME=PROD_CODE, ALIAS=PC, USAGE=A6, ACTUAL=A6, $
FIELDNAME=SUPPLIER, ALIAS=SUP, USAGE=A8, ACTUAL=A8, $
MAS
# 10,000 products: the eight codes the records use among 9,992 others, 50 suppliers.
gawk 'BEGIN { split("PAPER1 PAPER2 PENS01 INK001 STAPLE FOLDER DESK01 CHAIR1", used, " ")
  for (i = 1; i <= 10000; ++i) {
    code = i <= 8 ? used[i] : sprintf("P%05d", i)
    printf "%-6s%-8s\n", code, sprintf("S%02d", i % 50) } }' >"$work/PRODUCTS.FTM"
cat >"$work/JOIN.ZEX" <<'ZEX'
JOIN PRODUCT IN BENCH TO PROD_CODE IN PRODUCTS AS J1
TABLE FILE BENCH
SUM UNITS/I11 BY SUPPLIER
END
ZEX

. "$root/bench/timing.sh"

echo "$(nproc) cores; each time the shortest of $repeat runs"
for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  gawk '{ print substr($0, 18, 6) "|" substr($0, 26, 7) + 0 }' "$work/BENCH.FTM" >"$work/bench.psv"
  gawk '{ print substr($0, 1, 6) "|" substr($0, 7, 8) }' "$work/PRODUCTS.FTM" | sed 's/ *$//' >"$work/products.psv"
  rm -f "$work/join.db"
  load_s=$(seconds sqlite3 -cmd "DROP TABLE IF EXISTS b" -cmd "DROP TABLE IF EXISTS p" \
    -cmd "CREATE TABLE b(product TEXT, units INTEGER)" -cmd "CREATE TABLE p(code TEXT, supplier TEXT)" \
    -cmd ".separator |" -cmd ".import $work/bench.psv b" -cmd ".import $work/products.psv p" \
    "$work/join.db" "CREATE INDEX pc ON p(code);")
  engine_s=$(cd "$work" && seconds_to "$work/engine.txt" "$build/bin/zavize" JOIN.ZEX)
  sqlite_s=$(seconds_to "$work/sqlite.txt" sqlite3 -separator ' ' "$work/join.db" \
    "SELECT p.supplier, SUM(b.units) FROM b JOIN p ON p.code = b.product GROUP BY p.supplier ORDER BY 1;")
  if grep -q '(ZOL' "$work/engine.txt"; then
    echo "bench: the engine gave a message:"; grep '(ZOL' "$work/engine.txt" | head; exit 1
  fi
  sums=$(awk '/^ SUPPLIER /{on = 1; next} on && NF == 2 && $1 ~ /^S/ {print $1, $2}' "$work/engine.txt")
  if [ "$sums" != "$(cat "$work/sqlite.txt")" ]; then
    echo "bench: the engine's sums differ from sqlite3's:"; echo "$sums"; echo "--"; cat "$work/sqlite.txt"; exit 1
  fi
  memory=$(cd "$work" && peak_mib "$build/bin/zavize" JOIN.ZEX)
  echo "  JOIN report: $engine_s s, $memory MiB; sqlite3 indexed join: $sqlite_s s (its load and index: $load_s s)"
  echo "  JOIN x$(ratio "$engine_s" "$sqlite_s") sqlite3 (goal x2 or less)"
done
