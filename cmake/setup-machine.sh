#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and only what is
# missing; on a machine that has it all this says nothing and changes nothing.
# Usage: cmake/setup-machine.sh [extra package ...]
set -euo pipefail

packages=(cmake make g++ googletest g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686
          wine wine32:i386 fonts-wine xvfb xauth locales srecord libcli11-dev e2fsprogs
          dpkg-dev lintian unzip groff-base man-db zsh "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Enabling the i386 architecture (for 32-bit Wine)"
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The Wine tests run as the program's users do: Russian, ANSI code page 1251.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  echo "Generating the ru_RU.UTF-8 locale"
  $sudo sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
