#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and only what is
# missing; on a machine that has it all this says nothing and changes nothing.
# It finds out first which Wine the Windows tests run under (cmake/wine-arch.sh:
# 32-bit where the machine runs 32-bit code, else 64-bit) and keeps the answer
# in build/wine-arch for ./test.sh and ./run.sh; 32-bit Wine and the i386
# architecture are installed only where they are used.
# Usage: cmake/setup-machine.sh [extra package ...]
set -euo pipefail
cd "$(dirname "$0")/.."

read -r arch reason < <(cmake/wine-arch.sh build)
echo "$arch $reason" >build/wine-arch

# Both MinGW-w64 compilers: the shipped programs are i686, the test build
# build/win64 is x86_64 and is built everywhere.
packages=(cmake make g++ googletest g++-mingw-w64-i686-posix binutils-mingw-w64-i686
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
          wine fonts-wine xvfb xauth locales srecord libcli11-dev e2fsprogs
          dpkg-dev lintian unzip groff-base man-db zsh "$@")
if [ "$arch" = win32 ]; then
  packages+=(wine32:i386)
else
  packages+=(wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
  if [ ${#missing[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "cannot install what is missing (${missing[*]}): this needs root or sudo" >&2
    exit 1
  fi
fi

if [ ${#missing[@]} -gt 0 ]; then
  apt_log=build/setup-machine.log
  if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "enabling the i386 architecture (for 32-bit Wine)…"
    $sudo dpkg --add-architecture i386
  fi
  echo "updating the package lists…"
  if ! $sudo apt-get update -qq >"$apt_log" 2>&1; then
    cat "$apt_log" >&2
    echo "cannot reach Debian's package archive: the package lists could not be updated" >&2
    exit 1
  fi
  # What apt will fetch: one line per file, the size third.
  count=$(apt-get install -s "${missing[@]}" 2>/dev/null | grep -c '^Inst ' || true)
  megabytes=$(apt-get install -qq --print-uris "${missing[@]}" 2>/dev/null |
                awk '{ s += $3 } END { printf "%d", (s + 524288) / 1048576 }')
  echo "installing $count packages (about $megabytes MB to download; minutes on a slow mirror)…"
  if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >>"$apt_log" 2>&1; then
    cat "$apt_log" >&2
    echo "the packages could not be installed (apt-get's output above)" >&2
    exit 1
  fi
fi

# The Wine tests run as the program's users do: Russian, ANSI code page 1251.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  echo "generating the ru_RU.UTF-8 locale…"
  $sudo sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
