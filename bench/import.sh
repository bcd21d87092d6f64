#!/usr/bin/env bash
# The IMPORT benchmark (not a test): per record count (500,000 unless counts are given) it makes
# a DBF file of the bench records with the engine's own HOLD FORMAT DBASE, times IMPORT of it
# beside sqlite3's .import of the same records as CSV, checks that a report on the import sums
# the units as gawk does, and prints the ratio (goal: within x2) and the engine's peak memory.
# Usage: bash bench/import.sh [build directory] [record counts...]
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
# Needs sqlite3 and gawk; the build must have bin/zavize and bin/make_records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500000)
for tool in sqlite3 gawk; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/bench/BENCH.MAS" "$work/"
export ZOLPATH=$work LC_ALL=C TEMP=$work
cat >"$work/MAKE.ZEX" <<'ZEX'
TABLE FILE BENCH
PRINT REGION CITY PRODUCT QUARTER UNITS AMOUNT
ON TABLE HOLD AS BIG FORMAT DBASE
END
ZEX
printf 'IMPORT BIG.DBF AS BACK OVERWRITE\nEND\n' >"$work/IMPORT.ZEX"
printf 'TABLE FILE BACK\nSUM UNITS/I11\nEND\n' >"$work/SUM.ZEX"

. "$root/bench/timing.sh"

echo "$(nproc) cores; each time the shortest of $repeat runs"
for n in "${counts[@]}"; do
  echo "== $n records"
  "$build/bin/make_records" "$n" "$work/BENCH.FTM"
  (cd "$work" && "$build/bin/zavize" MAKE.ZEX >/dev/null)
  gawk '{ print substr($0, 1, 5) "," substr($0, 6, 12) "," substr($0, 18, 6) "," substr($0, 24, 2) "," \
    substr($0, 26, 7) + 0 "," substr($0, 33, 13) + 0 }' "$work/BENCH.FTM" >"$work/bench.csv"
  engine_s=$(cd "$work" && seconds_to "$work/import.txt" "$build/bin/zavize" IMPORT.ZEX)
  sqlite_s=$(seconds sqlite3 -cmd "DROP TABLE IF EXISTS b" \
    -cmd "CREATE TABLE b(region TEXT, city TEXT, product TEXT, quarter TEXT, units INTEGER, amount REAL)" \
    -cmd ".mode csv" -cmd ".import $work/bench.csv b" "$work/import.db" "SELECT COUNT(*) FROM b;")
  if grep -q '(ZOL' "$work/import.txt"; then
    echo "bench: the engine gave a message:"; grep '(ZOL' "$work/import.txt" | head; exit 1
  fi
  total=$(cd "$work" && "$build/bin/zavize" SUM.ZEX | awk '/^ *UNITS/{getline; getline; print $1 + 0}')
  expected=$(gawk '{ s += substr($0, 26, 7) } END { print s }' "$work/BENCH.FTM")
  if [ "$total" != "$expected" ]; then
    echo "bench: the imported units sum to $total, gawk's to $expected"; exit 1
  fi
  memory=$(cd "$work" && peak_mib "$build/bin/zavize" IMPORT.ZEX)
  echo "  IMPORT of the DBF file: $engine_s s, $memory MiB; sqlite3 .import of the CSV: $sqlite_s s"
  echo "  IMPORT x$(ratio "$engine_s" "$sqlite_s") sqlite3 (goal x2 or less)"
done
