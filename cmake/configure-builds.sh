#!/usr/bin/env bash
# Configures (once) and builds the two build folders: build/host (native, with
# sanitizers) and build/win32 (MinGW-w64 i686, tests under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ -f build/host/CMakeCache.txt ] ||
  cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Debug >/dev/null
[ -f build/win32/CMakeCache.txt ] ||
  cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j"$jobs"
cmake --build build/win32 -j"$jobs"
