#!/usr/bin/env bash
# Configures (once) and builds the build folders: build/host (native, with
# sanitizers, the tests), build/win32 (MinGW-w64 i686: the Windows files users
# get, tests under 32-bit Wine), build/win64 (MinGW-w64 x86_64: the same
# programs and tests, for machines that run no 32-bit code, under 64-bit Wine;
# never shipped) and build/release (native, optimised, no sanitizers: what
# users install and the Debian package holds; of the tests only the
# package's). The builds are made at the same time: each has serial stretches
# (configuring, linking the large test programs) that the others fill. A
# failed build is named on the last line ("failed: build/win64").
# X2816_WERROR=ON (as ./test.sh sets it) makes the project's warnings errors.
# Usage: cmake/configure-builds.sh [host] [win32] [win64] [release]   (all when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(host win32 win64 release)
# Each folder is configured once; -S and -B come last.
configure_args() {
  case "$1" in
    host) echo -DCMAKE_BUILD_TYPE=Debug ;;
    win32) echo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release ;;
    win64) echo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release ;;
    release) echo -DCMAKE_BUILD_TYPE=Release -DX2816_SANITIZE=OFF -DX2816_TESTS=OFF ;;
    *) return 1 ;;
  esac
}
for b in "${builds[@]}"; do
  configure_args "$b" >/dev/null || { echo "unknown build: $b" >&2; exit 2; }
done

logs=()
pids=()
for b in "${builds[@]}"; do
  log=$(mktemp)
  logs+=("$log")
  {
    if [ ! -f "build/$b/CMakeCache.txt" ]; then
      # shellcheck disable=SC2046 # the arguments are words without spaces
      cmake $(configure_args "$b") -DX2816_WERROR="${X2816_WERROR:-OFF}" -S . -B "build/$b" \
        >/dev/null || exit 1
    elif [ -n "${X2816_WERROR:-}" ] &&
      ! grep -qx "X2816_WERROR:BOOL=$X2816_WERROR" "build/$b/CMakeCache.txt"; then
      cmake -DX2816_WERROR="$X2816_WERROR" -S . -B "build/$b" >/dev/null || exit 1
    fi
    cmake --build "build/$b" -j"$jobs"
  } >"$log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!builds[@]}"; do
  wait "${pids[$i]}" || failed+=("build/${builds[$i]}")
  cat "${logs[$i]}"
  rm -f "${logs[$i]}"
done
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
