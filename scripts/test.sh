#!/usr/bin/env bash
# Builds the tree in build/ (or $ZOLVA_BUILD_DIR) and runs every test; extra arguments go to CMake.
# Prints the time of each step: "step <name>: <seconds> s".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZOLVA_BUILD_DIR:-build}

# step <name> <command...>: runs the command and prints how long it took.
step() {
  local name=$1 start=${EPOCHREALTIME/./}
  shift
  "$@"
  local us=$(( ${EPOCHREALTIME/./} - start ))
  printf 'step %s: %d.%d s\n' "$name" $(( us / 1000000 )) $(( us / 100000 % 10 ))
}

step "$build set-up" bash scripts/setup.sh
step "$build configure" cmake -S . -B "$build" -G Ninja "$@"
step "$build build" cmake --build "$build" --parallel "$(nproc)"
step "$build tests" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
