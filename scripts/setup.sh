#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev qt6-base-dev ccache)
packages+=(libfontconfig1-dev)
packages+=(libfreetype-dev)
packages+=(fonts-urw-base35)
packages+=(ghostscript)
packages+=(poppler-utils)
packages+=(enscript)
# The benchmarks' awk peers (bench/hold.sh) are gawk.
packages+=(gawk)
packages+=(libreadstat-dev)
packages+=(readstat)
packages+=(pspp)
packages+=(python3-dbfread)
packages+=(python3-xlrd)
packages+=(libreoffice-calc-nogui)
packages+=(libreoffice-base-drivers)
packages+=(gnumeric)
# HOLD FORMAT PARADOX is written through pxlib; SYSTAT files are read back by R's foreign package.
packages+=(pxlib-dev)
packages+=(r-base-core r-cran-foreign)
packages+=(imagemagick)
packages+=(netpbm)
packages+=(libfontconfig-dev)
# The real-window walk of the workbench (tests/x11/): a virtual X server, a window manager, keys and
# clicks, window names.
packages+=(python3 xvfb openbox xdotool x11-utils)
packages+=(fonts-urw-base35)
packages+=(clang-format)
# The ZOL database store (SQLite) and the server interfaces over ODBC, with the private PostgreSQL
# cluster and the SQLite-ODBC source the server tests start.
packages+=(libsqlite3-dev sqlite3 unixodbc-dev odbc-postgresql libsqliteodbc postgresql)
# The packager's zip archives (minizip over zlib) and the icon tools its tests read icons with.
packages+=(zlib1g-dev libminizip-dev icoutils unzip zip)
# The engine's host link tests watch with strace that nothing connects anywhere.
packages+=(strace)
# The database walk reads the Output Window's text back from the clipboard.
packages+=(xclip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
