#!/usr/bin/env bash
# Runs x2816prog under Wine against the simulated board.
#
# With a display (DISPLAY set) the program's window opens for you: pick a file
# with "Файл", then "Писать", "Читать" or "Сравнить". The simulated chip keeps
# its content in run/x2816sim-chip.bin between runs, and sample.bin there is a
# 2048-byte image to program.
#
# Without a display it starts a virtual one, runs a short demonstration through
# the real dialog (program the sample, compare, read back into a new file) and
# saves screenshots under run/screenshots/.
#
# It runs the shipped 32-bit programs where the machine runs 32-bit code, and
# the same programs of the 64-bit test build (build/win64) under 64-bit Wine
# where it does not (X2816_WINE_ARCH=win64 takes that way anywhere).
set -uo pipefail
cd "$(dirname "$0")"
top=$PWD
mkdir -p build

cmake/setup-machine.sh imagemagick || { echo "the machine's set-up did not finish (see above)"; exit 1; }
read -r arch reason <build/wine-arch
tree=build/$arch
if [ "$arch" = win32 ]; then
  echo "x2816prog: the shipped 32-bit program, under 32-bit Wine"
else
  why="this machine runs no 32-bit code"
  [ "$reason" != forced ] || why="X2816_WINE_ARCH=win64"
  echo "x2816prog: the 64-bit test build under 64-bit Wine ($why)"
fi
echo "building $tree (output in build/run-build.log)…"
if ! cmake/configure-builds.sh "$arch" >build/run-build.log 2>&1; then
  cat build/run-build.log
  echo "$tree did not build (its output above)"
  exit 1
fi

run=$top/run
mkdir -p "$run/screenshots"
cp "$tree/x2816prog.exe" "$tree/inpout32.dll" "$run/"
# A recognisable image: the address's low byte XOR its high byte, plus a text.
if [ ! -f "$run/sample.bin" ]; then
  python3 -c 'import sys
b = bytearray((a & 0xFF) ^ (a >> 8) ^ 0x5A for a in range(2048))
t = b"x2816prog sample image"; b[0:len(t)] = t
sys.stdout.buffer.write(b)' >"$run/sample.bin" 2>/dev/null ||
    head -c 2048 /dev/urandom >"$run/sample.bin"
fi

# A prefix of each kind: a 32-bit one cannot hold the 64-bit programs.
export X2816_WINE_ARCH=$arch WINEPREFIX=$run/wineprefix
[ "$arch" = win32 ] || WINEPREFIX=$run/wineprefix64
. cmake/wine-env.sh
[ -f "$WINEPREFIX/.x2816-ready-2" ] || echo "making the Wine prefix (once; under a minute)…"
if ! cmake/wine-prefix.sh; then
  echo "Wine does not start on this machine (its output above): the program cannot run here"
  exit 1
fi
export X2816SIM_CHIP=$run/x2816sim-chip.bin

if [ -n "${DISPLAY:-}" ]; then
  echo "starting x2816prog against the simulated board (chip: $X2816SIM_CHIP)…"
  cd "$run" && wine x2816prog.exe
  rc=$?
  wineserver -w
  exit $rc
fi

echo "no display: running the demonstration on a virtual one…"
cd "$run" || exit 1
rm -f screenshots/*
# Wine's own processes are ended while the virtual display still runs, or
# they complain that their X connection broke.
"$top/cmake/with-display.sh" sh -c 'wine "$@"; rc=$?; wineserver -k; exit $rc' demo \
  "$top/$tree/tools/demo/x2816demo.exe" "$run" || { echo "the demonstration FAILED"; exit 1; }
for bmp in screenshots/*.bmp; do
  [ -f "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done
echo "Screenshots: $run/screenshots/"
ls "$run/screenshots"
