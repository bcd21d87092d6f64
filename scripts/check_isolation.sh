#!/usr/bin/env bash
# Runs the built test suite with HOME pointed at a folder that holds a ZAVIZE.INI (CR LF line ends,
# a [Printer] section) and with a temporary directory of its own, then checks that the suite left
# the settings byte for byte and the temporary directory empty. Argument: the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sentinel=$(mktemp -d)
trap 'rm -rf "$sentinel"' EXIT
mkdir -p "$sentinel/home/.config/zolva" "$sentinel/tmp"
printf '[Printer]\r\nPaperSize=8\r\nOrientation=1\r\n\r\n[Shell]\r\nExperience=1\r\n' >"$sentinel/home/.config/zolva/ZAVIZE.INI"
cp "$sentinel/home/.config/zolva/ZAVIZE.INI" "$sentinel/expected.ini"
status=0
env -u ZOLVA_WINDIR -u XDG_CONFIG_HOME -u TEMP HOME="$sentinel/home" TMPDIR="$sentinel/tmp" \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" || status=$?
if ! cmp -s "$sentinel/expected.ini" "$sentinel/home/.config/zolva/ZAVIZE.INI"; then
  echo "the tests changed the user's ZAVIZE.INI" >&2
  status=1
fi
if [ "$(find "$sentinel/home" -mindepth 1 | wc -l)" -ne 3 ]; then
  echo "the tests wrote into the user's home:" >&2
  find "$sentinel/home" -mindepth 1 >&2
  status=1
fi
if [ -n "$(ls -A "$sentinel/tmp")" ]; then
  echo "the tests left files in the temporary directory:" >&2
  ls -A "$sentinel/tmp" >&2
  status=1
fi
exit $status
