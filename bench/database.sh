#!/usr/bin/env bash
# The database benchmark (not a test): loads generated BENCH records into a ZOLVA database with
# CREATE FILE and MODIFY FILE beside sqlite3's .import of the same file, then times the SUM
# request on the database against the same request on the flat file and against sqlite3's
# GROUP BY on the database file. Usage: bash bench/database.sh [build directory] [record count]
# Needs sqlite3; the build must have bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
n=${2:-1000000}
command -v sqlite3 >/dev/null || { echo "bench: sqlite3 is missing (apt-get install sqlite3)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZOLPATH=$work LC_ALL=C ZOLVA_WINDIR=$work/win TEMP=$work/temp
mkdir -p "$work/win" "$work/temp"
cp "$root/bench/BENCH.MAS" "$work/"
# The same fields in a database: one segment in entry order.
sed -e 's/FILENAME=BENCH, SUFFIX=FIX,/FILENAME=ZBENCH, SUFFIX=ZOL,/' -e 's/,\s*ACTUAL=A[0-9]*//' \
  "$root/bench/BENCH.MAS" >"$work/ZBENCH.MAS"
. "$root/bench/timing.sh"
"$build/bin/make_records" "$n" "$work/BENCH.FTM"
cat "$work/BENCH.FTM" >/dev/null
printf '%s\n' "CREATE FILE ZBENCH" "MODIFY FILE ZBENCH" "FIXFORM FROM BENCH" "MATCH *" "ON NOMATCH INCLUDE" \
  "DATA ON BENCH" "END" >"$work/LOAD.ZEX"
for f in BENCH ZBENCH; do
  printf '%s\n' "TABLE FILE $f" "SUM UNITS AMOUNT BY REGION BY PRODUCT" "END" >"$work/SUM$f.ZEX"
done
# sqlite3's import of the same records, cut into their columns.
awk '{ printf "%s|%s|%s|%s|%d|%.2f\n", substr($0,1,5), substr($0,6,12), substr($0,18,6), substr($0,24,2), substr($0,26,7), substr($0,33,13) }' \
  "$work/BENCH.FTM" >"$work/bench.psv"
import() {
  rm -f "$work/import.db"
  sqlite3 "$work/import.db" "CREATE TABLE b (region TEXT, city TEXT, product TEXT, quarter TEXT, units INTEGER, amount REAL)" \
    ".mode list" ".separator |" ".import $work/bench.psv b"
}
load_s=$(cd "$work" && seconds "$build/bin/zavize" LOAD.ZEX)
import_s=$(seconds import)
flat_s=$(cd "$work" && seconds "$build/bin/zavize" SUMBENCH.ZEX)
db_s=$(cd "$work" && seconds "$build/bin/zavize" SUMZBENCH.ZEX)
group_s=$(seconds sqlite3 "$work/ZBENCH.ZOL" \
  'SELECT "REGION", "PRODUCT", sum("UNITS"), sum("AMOUNT") FROM "BENCH" GROUP BY 1, 2 ORDER BY 1, 2')
echo "== $n records"
echo "  load: MODIFY $load_s s, sqlite3 .import $import_s s (x$(ratio "$load_s" "$import_s"), goal 2)"
echo "  SUM on the database $db_s s, on the flat file $flat_s s (x$(ratio "$db_s" "$flat_s"), goal 3)"
echo "  SUM on the database $db_s s, sqlite3 GROUP BY $group_s s (x$(ratio "$db_s" "$group_s"), goal below 1)"
