# Timing helpers of the benchmark scripts (sourced, not run).
# BENCH_REPEAT (default 3) runs each timed command that many times and keeps the shortest time.
repeat=${BENCH_REPEAT:-3}

# seconds_to <output file> <command...>: the shortest wall time of $repeat runs, the command's
# standard output going to the file.
seconds_to() {
  local out=$1 best="" start took
  shift
  for ((run = 0; run < repeat; ++run)); do
    start=$EPOCHREALTIME
    "$@" >"$out"
    took=$(echo "$EPOCHREALTIME $start" | awk '{printf "%.3f", $1 - $2}')
    if [ -z "$best" ] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$took; fi
  done
  echo "$best"
}

# seconds <command...>: the same with the output thrown away.
seconds() { seconds_to /dev/null "$@"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# peak_mib <command...>: the command's peak resident memory in MiB (GNU time), its output thrown
# away; "-" without /usr/bin/time.
peak_mib() {
  if [ ! -x /usr/bin/time ]; then echo "-"; return; fi
  local note kib
  note=$(mktemp)
  /usr/bin/time -f '%M' -o "$note" "$@" >/dev/null 2>&1 || true
  kib=$(tail -1 "$note")
  rm -f "$note"
  awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }'
}

# spread <numbers...>: "min/median/max" of the numbers.
spread() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
