#!/usr/bin/env bash
# Configures (once) and builds the build folders: build/host (native, with
# sanitizers, the tests), build/win32 (MinGW-w64 i686, tests under Wine) and
# build/release (native, optimised, no sanitizers: what users install and the
# Debian package holds; of the tests only the package's). The builds are made
# at the same time: each has serial stretches (configuring, linking the large
# test programs) that the others fill.
# Usage: cmake/configure-builds.sh [host] [win32] [release]   (all when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(host win32 release)
for b in "${builds[@]}"; do
  case "$b" in
    host)
      [ -f build/host/CMakeCache.txt ] ||
        cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Debug >/dev/null ;;
    win32)
      [ -f build/win32/CMakeCache.txt ] ||
        cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
          -DCMAKE_BUILD_TYPE=Release >/dev/null ;;
    release)
      [ -f build/release/CMakeCache.txt ] ||
        cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DX2816_SANITIZE=OFF \
          -DX2816_TESTS=OFF >/dev/null ;;
    *) echo "unknown build: $b" >&2; exit 2 ;;
  esac
done

logs=()
pids=()
for b in "${builds[@]}"; do
  log=$(mktemp)
  logs+=("$log")
  cmake --build "build/$b" -j"$jobs" >"$log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!builds[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "${logs[$i]}"
  rm -f "${logs[$i]}"
done
exit $status
